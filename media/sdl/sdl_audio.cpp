// Audio output of the SDL backend: a 16-bit stereo device opened at the rate of the sound
// being played, SDL converting to whatever the hardware runs at, whose callback pulls the
// mixer. When no device opens (or the program asked for none) the silent output stands in,
// and the first time a device was wanted one line says so.
// The output runs only while a sound plays: a short rest after the last one stops closes it,
// so an idle program writes nothing and lets the sound server suspend its output.
#include <SDL.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <new>
#include <thread>

#include "base/thread_start.h"
#include "media/core/internal/backend_contract.h"
#include "media/core/internal/kit_settings.h"
#include "media/sdl/internal/sdl_backend.h"

enum {
  // Rates the device is opened at as they stand; a sound outside them is resampled by the
  // mixer to the common rate, where a device buffer of at most 1024 frames stays short.
  DEVICE_LOWEST_OWN_RATE = 8000,
  DEVICE_HIGHEST_OWN_RATE = 192000,
  DEVICE_COMMON_RATE = 48000,
  // Silence the output plays before it closes: long enough for the last mixed frames to be
  // heard and for a key held down (a pause and a resume every two refreshes) to reopen
  // nothing, short enough that an idle program stops within a second.
  OUTPUT_REST_MS = 400,
};

// Fills the device's buffer from the mixer in blocks, through the backend's scratch block.
static void PullMixerIntoDevice(void*, Uint8* stream, int byteCount) {
  float* mixed = GetSdlBackend()->MixBlock;
  int16_t* out = reinterpret_cast<int16_t*>(stream);
  int framesLeft = byteCount / static_cast<int>(2 * sizeof(int16_t));
  while (framesLeft > 0) {
    int frames = framesLeft < SDL_MIX_BLOCK_FRAMES ? framesLeft : SDL_MIX_BLOCK_FRAMES;
    MixSoundOutput(mixed, frames);
    for (int i = 0; i < 2 * frames; ++i) out[i] = ConvertMixedSampleToPcm16(mixed[i]);
    out += 2 * frames;
    framesLeft -= frames;
  }
}

// The device buffer: about 10 ms of frames as a power of two, at most 1024 for low latency.
static Uint16 ChooseDeviceBufferFrames(int rate) {
  int frames = 128;
  while (frames < SDL_MIX_BLOCK_FRAMES && frames < rate / 100) frames *= 2;
  return static_cast<Uint16>(frames);
}

// The rate to run the device at for a sound of `rate` frames per second.
static int ChooseDeviceRate(int rate) {
  return rate >= DEVICE_LOWEST_OWN_RATE && rate <= DEVICE_HIGHEST_OWN_RATE ? rate : DEVICE_COMMON_RATE;
}

// Opens the device at `rate`: 0, or -1 when SDL refuses it.
static int OpenDevice(int rate) {
  SetMixerOutputRate(rate);
  SDL_AudioSpec wanted;
  SDL_zero(wanted);
  wanted.freq = rate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = ChooseDeviceBufferFrames(rate);
  wanted.callback = PullMixerIntoDevice;
  SDL_AudioSpec obtained;
  SdlBackendState* backend = GetSdlBackend();
  backend->AudioDevice = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (backend->AudioDevice == 0) return -1;
  SDL_PauseAudioDevice(backend->AudioDevice, 0);
  return 0;
}

// Opens the device for a sound of `rate`, then at the common rate, else starts the silent
// output at the sound's own rate, the first time saying why; the caller holds OutputLock.
static void StartOutput(int rate) {
  SdlBackendState* backend = GetSdlBackend();
  backend->RequestedRate = rate;
  if (backend->AudioSubsystemStarted) {
    if (OpenDevice(ChooseDeviceRate(rate)) == 0 || OpenDevice(DEVICE_COMMON_RATE) == 0) return;
  }
  if (GetKitSettings()->UseSoundDevice && !backend->SilenceReported) {
    std::fprintf(stderr, "Tamsurel: no sound device could be opened (%s); the sound plays silently\n",
                 backend->AudioSubsystemStarted ? SDL_GetError() : backend->AudioStartError);
    backend->SilenceReported = 1;
  }
  backend->SilentOutputRunning = StartSilentSoundOutput(rate) == 0;
}

// The caller holds OutputLock.
static void StopOutput(void) {
  SdlBackendState* backend = GetSdlBackend();
  if (backend->AudioDevice != 0) SDL_CloseAudioDevice(backend->AudioDevice);
  backend->AudioDevice = 0;
  if (backend->SilentOutputRunning) StopSilentSoundOutput();
  backend->SilentOutputRunning = 0;
}

bool IsOutputRunning(void) {
  const SdlBackendState* backend = GetSdlBackend();
  return backend->AudioDevice != 0 || backend->SilentOutputRunning;
}

// Waits for rests and stops the output at the end of one that nothing has broken.
static void RunOutputCloser(void) {
  SdlBackendState* backend = GetSdlBackend();
  std::unique_lock<std::mutex> hold(backend->OutputLock);
  while (!backend->CloserStopAsked) {
    if (!backend->OutputResting || !IsOutputRunning()) {
      backend->Closer->RestChanged.wait(hold);
    } else if (backend->Closer->RestChanged.wait_until(hold, backend->OutputRestEnd) ==
                   std::cv_status::timeout &&
               backend->OutputResting && std::chrono::steady_clock::now() >= backend->OutputRestEnd) {
      StopOutput();
    }
  }
}

int OpenSoundService(void) {
  SdlBackendState* backend = GetSdlBackend();
  if (GetKitSettings()->UseSoundDevice)
    backend->AudioSubsystemStarted = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (backend->AudioSubsystemStarted) QuietAlsaErrors();
  else SDL_strlcpy(backend->AudioStartError, SDL_GetError(), sizeof backend->AudioStartError);
  backend->SilenceReported = 0;
  SetMixerOutputRate(MIXER_DEFAULT_OUTPUT_RATE);
  std::lock_guard<std::mutex> hold(backend->OutputLock);
  backend->CloserStopAsked = 0;
  backend->OutputResting = 0;
  // Without the closer the output simply runs on from its first sound.
  backend->Closer = new (std::nothrow) SdlOutputCloser;
  if (backend->Closer == nullptr) return 0;
  backend->Closer->Thread = StartThread(RunOutputCloser);
  if (!backend->Closer->Thread.joinable()) {
    delete backend->Closer;
    backend->Closer = nullptr;
  }
  return 0;
}

void CloseSoundService(void) {
  SdlBackendState* backend = GetSdlBackend();
  {
    std::lock_guard<std::mutex> hold(backend->OutputLock);
    backend->CloserStopAsked = 1;
  }
  if (backend->Closer != nullptr) {
    backend->Closer->RestChanged.notify_all();
    backend->Closer->Thread.join();
    delete backend->Closer;
    backend->Closer = nullptr;
  }
  {
    std::lock_guard<std::mutex> hold(backend->OutputLock);
    StopOutput();
    backend->RequestedRate = 0;
  }
  ReleaseAllSounds();
  if (backend->AudioSubsystemStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  backend->AudioSubsystemStarted = 0;
}

// A sound starts while no other plays. An output started for its rate (at it, or resampled to
// another) runs on; else the output opens for it, closing one for another rate first.
void RetuneSoundOutput(int rate) {
  SdlBackendState* backend = GetSdlBackend();
  std::lock_guard<std::mutex> hold(backend->OutputLock);
  backend->OutputResting = 0;
  if (IsOutputRunning() && rate == backend->RequestedRate) return;
  StopOutput();
  StartOutput(rate);
}

// The rest runs from the first call; later ones while it lasts do not lengthen it.
void RestSoundOutput(void) {
  SdlBackendState* backend = GetSdlBackend();
  {
    std::lock_guard<std::mutex> hold(backend->OutputLock);
    if (backend->OutputResting) return;
    backend->OutputResting = 1;
    backend->OutputRestEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(OUTPUT_REST_MS);
  }
  if (backend->Closer != nullptr) backend->Closer->RestChanged.notify_all();
}
