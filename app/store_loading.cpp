// Loading a dropped file's store on a worker thread while the main thread keeps the window
// answering and, once the load has taken a while, shows how far it has come.
#include <chrono>
#include <future>
#include <thread>
#include <utility>

#include "app/internal/globals.h"
#include "app/internal/store_loading.h"
#include "base/thread_start.h"
#include "media/media.h"
#include "spectrum/store/sample_store.h"

namespace {

// A load shorter than this shows nothing, so a quick file goes straight to the start prompt.
constexpr std::chrono::milliseconds kProgressDelay(300);
// How long the main thread waits for the loader between two pumps.
constexpr std::chrono::milliseconds kPumpInterval(4);

constexpr int kProgressX = 880;
constexpr int kProgressY = 533;
constexpr float kProgressBarWidth = 152.0f;
constexpr float kProgressBarTop = 556.0f;
constexpr float kProgressBarHeight = 2.0f;

void DrawLoadProgress(int percent) {
  ClearDrawTarget();
  DrawFormattedText(kProgressX, kProgressY, TextColor, "読み込み中　%03d　％", percent);
  float left = static_cast<float>(kProgressX);
  float right = left + kProgressBarWidth * static_cast<float>(percent) / 100.0f;
  float bottom = kProgressBarTop + kProgressBarHeight;
  if (percent > 0) DrawFilledRectAA(left, kProgressBarTop, right, bottom, TextColor, 1, 0.0f);
  PresentBackBuffer();
}

}  // namespace

SampleStoreHandle LoadStoreWhilePumping(const char* path) {
  SampleStoreLoadWatch watch{};
  std::packaged_task<SampleStoreHandle(const char*, SampleStoreLoadWatch*)> task(LoadSampleStoreWatched);
  std::future<SampleStoreHandle> load = task.get_future();
  std::thread loader = StartThread(std::move(task), path, &watch);
  if (!loader.joinable()) return LoadSampleStore(path);
  auto started = std::chrono::steady_clock::now();
  bool shown = false;
  while (load.wait_for(kPumpInterval) != std::future_status::ready) {
    // A closed window needs no store: the loader stops at its next piece and keeps nothing.
    if (PumpMessages() == -1) {
      watch.Cancelled.store(1);
      break;
    }
    if (std::chrono::steady_clock::now() - started < kProgressDelay) continue;
    DrawLoadProgress(GetSampleStoreLoadPercent(&watch));
    shown = true;
  }
  loader.join();
  SampleStoreHandle handle = load.get();
  // The screen that follows finds the back buffer as the load found it: cleared.
  if (shown) ClearDrawTarget();
  return handle;
}
