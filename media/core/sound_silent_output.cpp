// The silent real-time output used when no audio device opens: a thread pulls the mixer for
// the frames that the elapsed wall-clock time covers and throws them away, so playback
// positions, times and loops advance exactly as they would with a device.
#include <chrono>
#include <condition_variable>
#include <thread>

#include "base/thread_start.h"
#include "media/core/internal/backend_contract.h"

enum { SILENT_BLOCK_FRAMES = 1024, SILENT_PERIOD_MS = 5 };

static std::thread SilentThread;
static std::mutex SilentLock;
static std::condition_variable SilentWake;
static int SilentStopAsked = 0;

// Pulls the mixer in blocks until asked to stop; each wake renders what time has made due.
static void RunSilentOutput(int rate) {
  static float block[2 * SILENT_BLOCK_FRAMES];
  const auto start = std::chrono::steady_clock::now();
  int64_t rendered = 0;
  std::unique_lock<std::mutex> hold(SilentLock);
  while (!SilentStopAsked) {
    SilentWake.wait_for(hold, std::chrono::milliseconds(SILENT_PERIOD_MS));
    auto elapsed =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    int64_t due = static_cast<int64_t>(static_cast<__int128>(elapsed.count()) * rate / 1000000000);
    while (rendered < due && !SilentStopAsked) {
      int frames =
          due - rendered < SILENT_BLOCK_FRAMES ? static_cast<int>(due - rendered) : SILENT_BLOCK_FRAMES;
      MixSoundOutput(block, frames);
      rendered += frames;
    }
  }
}

int StartSilentSoundOutput(int rate) {
  StopSilentSoundOutput();
  SetMixerOutputRate(rate);
  SilentStopAsked = 0;
  SilentThread = StartThread(RunSilentOutput, rate);
  return SilentThread.joinable() ? 0 : -1;
}

void StopSilentSoundOutput(void) {
  if (!SilentThread.joinable()) return;
  {
    std::lock_guard<std::mutex> hold(SilentLock);
    SilentStopAsked = 1;
  }
  SilentWake.notify_all();
  SilentThread.join();
}
