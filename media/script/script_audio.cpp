// Audio output of the scripted backend: the mixer is pulled for exactly the frames that the
// virtual clock has covered, floor(ticks x rate / 60000) in all, and every frame is kept.
#include "media/script/internal/script_audio.h"

#include <cmath>
#include <mutex>
#include <vector>

#include "media/core/internal/backend_contract.h"
#include "media/script/internal/script_clock.h"

enum { CAPTURE_BLOCK_FRAMES = 4096 };

static std::mutex CaptureLock;
static std::vector<float> CapturedFrames;  // interleaved stereo
static int CaptureOpen = 0;
static int CaptureRate = MIXER_DEFAULT_OUTPUT_RATE;
static int64_t CaptureBaseTicks = 0;   // virtual time at the last change of rate
static int64_t CaptureBaseFrames = 0;  // frames captured by then
static int SoundsLeftAtClose = 0;
static int DeviceRate = 0;  // a rate the output keeps whatever the sounds ask for; 0 for none

// Counts frames at `rate` from the current virtual time on; the caller holds CaptureLock.
static void RebaseCapture(int rate) {
  CaptureRate = rate;
  CaptureBaseTicks = CaptureOpen ? GetScriptTicks() : 0;
  CaptureBaseFrames = static_cast<int64_t>(CapturedFrames.size() / 2);
}

// Starts the capture anew at the current virtual time; the caller holds CaptureLock.
static void RestartCapture(int rate) {
  CapturedFrames.clear();
  RebaseCapture(rate);
}

// Renders up to the current virtual time; the caller holds CaptureLock.
static void CatchUpCapture(void) {
  if (!CaptureOpen) return;
  int64_t elapsed = GetScriptTicks() - CaptureBaseTicks;
  int64_t due = CaptureBaseFrames +
                static_cast<int64_t>(static_cast<__int128>(elapsed) * CaptureRate / SCRIPT_TICKS_PER_SECOND);
  int64_t have = static_cast<int64_t>(CapturedFrames.size() / 2);
  while (have < due) {
    int frames = due - have < CAPTURE_BLOCK_FRAMES ? static_cast<int>(due - have) : CAPTURE_BLOCK_FRAMES;
    CapturedFrames.resize(static_cast<size_t>(have + frames) * 2);
    MixSoundOutput(CapturedFrames.data() + have * 2, frames);
    have += frames;
  }
}

int OpenSoundService(void) {
  std::lock_guard<std::mutex> hold(CaptureLock);
  const int rate = DeviceRate != 0 ? DeviceRate : MIXER_DEFAULT_OUTPUT_RATE;
  CaptureOpen = 1;
  SetMixerOutputRate(rate);
  RestartCapture(rate);
  return 0;
}

void CloseSoundService(void) {
  {
    std::lock_guard<std::mutex> hold(CaptureLock);
    CatchUpCapture();
    CaptureOpen = 0;
  }
  SoundsLeftAtClose = ReleaseAllSounds();
}

// Frames up to now are rendered at the old rate; from here on they count at the new one.
void RetuneSoundOutput(int rate) {
  std::lock_guard<std::mutex> hold(CaptureLock);
  if (DeviceRate != 0 || rate == CaptureRate) return;
  CatchUpCapture();
  SetMixerOutputRate(rate);
  RebaseCapture(rate);
}

// The capture runs on through silence, as virtual time does.
void RestSoundOutput(void) {}

void AdvanceScriptAudio(void) {
  std::lock_guard<std::mutex> hold(CaptureLock);
  CatchUpCapture();
}

int64_t GetCapturedFrameCount(void) {
  std::lock_guard<std::mutex> hold(CaptureLock);
  return static_cast<int64_t>(CapturedFrames.size() / 2);
}

int GetCapturedFrameRate(void) {
  std::lock_guard<std::mutex> hold(CaptureLock);
  return CaptureRate;
}

float GetCapturedSample(int64_t frame, int channel) {
  std::lock_guard<std::mutex> hold(CaptureLock);
  if (frame < 0 || frame >= static_cast<int64_t>(CapturedFrames.size() / 2) || channel < 0 || channel > 1)
    return 0.0f;
  return CapturedFrames[static_cast<size_t>(frame) * 2 + static_cast<size_t>(channel)];
}

int16_t GetCapturedPcm16(int64_t frame, int channel) {
  return ConvertMixedSampleToPcm16(GetCapturedSample(frame, channel));
}

int GetSoundsLeftAtClose(void) { return SoundsLeftAtClose; }

void SetScriptSoundDeviceRate(int rate) {
  std::lock_guard<std::mutex> hold(CaptureLock);
  DeviceRate = rate > 0 ? rate : 0;
}
