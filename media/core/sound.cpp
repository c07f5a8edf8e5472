// The kit's sound operations: sounds made from a format block and samples (copied, or shared
// with their owner), named by handles that carry a generation so a released handle never
// names a later sound, and played, stopped, sought, looped (with a skip inside the loop if
// asked) and turned up or down.
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/frame_time.h"
#include "media/core/internal/backend_contract.h"
#include "media/core/internal/core_counters.h"
#include "media/core/internal/loudness.h"
#include "media/core/internal/mixer.h"
#include "media/media.h"

enum {
  HANDLE_GENERATION_LIMIT = 1 << (31 - MIXER_HANDLE_SLOT_BITS),
  VOLUME_RAMP_DIVISOR = 200,  // a volume change ramps over 1/200 s: no click, still at once to the ear
};

MixerSound* FindSound(SoundHandle handle) {
  if (handle < 0) return nullptr;
  MixerSound& sound = *GetMixerSlot(handle & (MIXER_SOUND_CAPACITY - 1));
  if (!sound.InUse || sound.Generation != (static_cast<uint32_t>(handle) >> MIXER_HANDLE_SLOT_BITS))
    return nullptr;
  return &sound;
}

// The handle of the sound in `slot`: its generation above the slot number.
static SoundHandle MakeSoundHandle(int slot) {
  return static_cast<SoundHandle>(GetMixerSlot(slot)->Generation << MIXER_HANDLE_SLOT_BITS |
                                  static_cast<uint32_t>(slot));
}

// Takes a free slot whose generation still has handles left; a slot that has used all of
// them stays retired rather than hand out a number that once named another sound.
static int FindFreeSlot(void) {
  for (int i = 0; i < MIXER_SOUND_CAPACITY; ++i) {
    if (!GetMixerSlot(i)->InUse && GetMixerSlot(i)->Generation + 1 < HANDLE_GENERATION_LIMIT) return i;
  }
  return -1;
}

// Whether any sound plays; the caller holds the mixer's lock.
static bool IsAnySoundPlaying(void) {
  for (int slot = 0; slot < MIXER_SOUND_CAPACITY; slot++) {
    if (GetMixerSlot(slot)->InUse && GetMixerSlot(slot)->Playing) return true;
  }
  return false;
}

SoundHandle MakeSoundFromSharedSamples(const uint8_t* formatBlock, const void* samples, int64_t byteCount,
                                       int bufferCount, void (*release)(void* owner), void* owner) {
  MixerSound made;
  if (release == nullptr) return -1;
  if (bufferCount < 1 || byteCount < 0 || (byteCount > 0 && samples == nullptr) ||
      DescribeSoundFormat(formatBlock, &made) != 0) {
    release(owner);
    return -1;
  }
  made.FrameCount = byteCount / made.BlockSize;
  made.Samples = static_cast<const uint8_t*>(samples);
  made.ReleaseSamples = release;
  made.SamplesOwner = owner;
  PrepareResampleKernel();
  {
    std::unique_lock<std::mutex> hold = LockMixer();
    int slot = FindFreeSlot();
    if (slot >= 0) {
      made.Generation = GetMixerSlot(slot)->Generation + 1;
      made.InUse = 1;
      *GetMixerSlot(slot) = std::move(made);
      return MakeSoundHandle(slot);
    }
  }
  release(owner);
  return -1;
}

static void FreeSampleCopy(void* copy) { std::free(copy); }

SoundHandle MakeSoundFromSamples(const uint8_t* formatBlock, const void* samples, int64_t byteCount,
                                 int bufferCount) {
  if (byteCount < 0 || (byteCount > 0 && samples == nullptr)) return -1;
  // One byte at least, so even a sound of no frames owns a block to let go of.
  void* copy = std::malloc(byteCount > 0 ? static_cast<size_t>(byteCount) : 1);
  if (copy == nullptr) return -1;
  if (byteCount > 0) std::memcpy(copy, samples, static_cast<size_t>(byteCount));
  return MakeSoundFromSharedSamples(formatBlock, copy, byteCount, bufferCount, FreeSampleCopy, copy);
}

// Stops `sound` under the mixer's lock: whether it was the last one playing, so that the output may rest.
static bool StopIsLastPlaying(MixerSound* sound) {
  bool wasPlaying = sound->Playing != 0;
  sound->Playing = 0;
  return wasPlaying && !IsAnySoundPlaying();
}

int ReleaseSound(SoundHandle handle) {
  void (*release)(void*) = nullptr;
  void* owner = nullptr;
  bool lastStopped = false;
  {
    std::unique_lock<std::mutex> hold = LockMixer();
    MixerSound* sound = FindSound(handle);
    if (sound == nullptr) return -1;
    release = sound->ReleaseSamples;
    owner = sound->SamplesOwner;
    lastStopped = StopIsLastPlaying(sound);
    uint32_t generation = sound->Generation;
    *sound = MixerSound();
    sound->Generation = generation;
  }
  // The samples are let go of after the lock is dropped, keeping the audio thread's wait short.
  release(owner);
  if (lastStopped) RestSoundOutput();
  return 0;
}

// Sets one of a sound's loop frames as it stands; the mixer judges it against the data.
static int SetSoundLoopFrame(SoundHandle handle, int64_t MixerSound::*field, int64_t frame) {
  std::unique_lock<std::mutex> hold = LockMixer();
  MixerSound* sound = FindSound(handle);
  if (sound == nullptr) return -1;
  sound->*field = frame;
  return 0;
}

// Sets one of a sound's loop frames from a time, by the rule `land` of that bound.
static int SetSoundLoopMs(SoundHandle handle, int64_t MixerSound::*field, int64_t ms,
                          int64_t (*land)(int64_t ms, int64_t rate, int64_t frameCount)) {
  std::unique_lock<std::mutex> hold = LockMixer();
  MixerSound* sound = FindSound(handle);
  if (sound == nullptr) return -1;
  sound->*field = land(ms, sound->SampleRate, sound->FrameCount);
  return 0;
}

int SetSoundLoopStartFrame(SoundHandle handle, int64_t frame) {
  return SetSoundLoopFrame(handle, &MixerSound::LoopStartFrame, frame);
}

int SetSoundLoopStartMs(SoundHandle handle, int64_t ms) {
  return SetSoundLoopMs(handle, &MixerSound::LoopStartFrame, ms, LandLoopStartMs);
}

int SetSoundLoopEndFrame(SoundHandle handle, int64_t frame) {
  return SetSoundLoopFrame(handle, &MixerSound::LoopEndFrame, frame);
}

int SetSoundLoopEndMs(SoundHandle handle, int64_t ms) {
  return SetSoundLoopMs(handle, &MixerSound::LoopEndFrame, ms, LandLoopEndMs);
}

int SetSoundLoopSkipFrames(SoundHandle handle, int64_t fromFrame, int64_t toFrame) {
  std::unique_lock<std::mutex> hold = LockMixer();
  MixerSound* sound = FindSound(handle);
  if (sound == nullptr) return -1;
  sound->SkipFromFrame = fromFrame;
  sound->SkipToFrame = toFrame;
  return 0;
}

// A position outside the data plays from frame 0, as a loop start outside it does.
static void PlaceSoundPosition(MixerSound* sound, int64_t frame) {
  sound->Position = LandLoopStartFrame(frame, sound->FrameCount);
  sound->ResamplePhase = 0;
  sound->WrappedFrom = 0;
  sound->WrappedTo = 0;
}

int SetSoundPlayPositionFrames(SoundHandle handle, int64_t frame) {
  std::unique_lock<std::mutex> hold = LockMixer();
  MixerSound* sound = FindSound(handle);
  if (sound == nullptr) return -1;
  PlaceSoundPosition(sound, frame);
  return 0;
}

int SetSoundCurrentTimeMs(SoundHandle handle, int64_t ms) {
  std::unique_lock<std::mutex> hold = LockMixer();
  MixerSound* sound = FindSound(handle);
  if (sound == nullptr) return -1;
  PlaceSoundPosition(sound, ConvertMsToFrames(ms, sound->SampleRate));
  return 0;
}

// The output runs only while a sound plays, and follows the rate of a sound that starts while
// no other plays, so the one sound the player has is never resampled. The mixer's lock is not held
// while the backend starts or rests its output.
int PlaySound(SoundHandle handle, int playType) {
  if (playType != MEDIA_PLAY_LOOPED) return -1;
  int rate = 0;
  {
    std::unique_lock<std::mutex> hold = LockMixer();
    MixerSound* sound = FindSound(handle);
    if (sound == nullptr) return -1;
    if (sound->Playing) return 0;
    rate = IsAnySoundPlaying() ? 0 : sound->SampleRate;
  }
  if (rate != 0) RetuneSoundOutput(rate);
  std::unique_lock<std::mutex> hold = LockMixer();
  MixerSound* sound = FindSound(handle);
  if (sound == nullptr) return -1;
  sound->Gain = sound->TargetGain;
  sound->RampFramesLeft = 0;
  sound->Playing = 1;
  return 0;
}

int StopSound(SoundHandle handle, int how) {
  if (how != MEDIA_STOP_AT_ONCE) return -1;
  bool lastStopped = false;
  {
    std::unique_lock<std::mutex> hold = LockMixer();
    MixerSound* sound = FindSound(handle);
    if (sound == nullptr) return -1;
    lastStopped = StopIsLastPlaying(sound);
  }
  if (lastStopped) RestSoundOutput();
  return 0;
}

// A playing sound ramps to the new gain over a few milliseconds; a stopped one takes it at once.
int SetSoundVolume(SoundHandle handle, int volume) {
  float target = ComputeVolumeAmplitude(volume);
  int outputRate = GetMixerOutputRate();
  std::unique_lock<std::mutex> hold = LockMixer();
  gMediaCoreCounters.SoundVolumeCalls += 1;
  MixerSound* sound = FindSound(handle);
  if (sound == nullptr) return -1;
  sound->Volume = volume;
  sound->TargetGain = target;
  int rampFrames = outputRate / VOLUME_RAMP_DIVISOR;
  if (!sound->Playing || rampFrames < 1) {
    sound->Gain = target;
    sound->RampFramesLeft = 0;
  } else {
    sound->GainStep = (target - sound->Gain) / static_cast<float>(rampFrames);
    sound->RampFramesLeft = rampFrames;
  }
  return 0;
}

int64_t GetSoundCurrentTimeMs(SoundHandle handle) {
  std::unique_lock<std::mutex> hold = LockMixer();
  MixerSound* sound = FindSound(handle);
  if (sound == nullptr) return -1;
  int64_t current = ConvertFramesToMs(sound->Position, sound->SampleRate);
  int64_t total = ConvertFramesToMs(sound->FrameCount, sound->SampleRate);
  return current < total ? current : total;
}

int64_t GetSoundTotalTimeMs(SoundHandle handle) {
  std::unique_lock<std::mutex> hold = LockMixer();
  MixerSound* sound = FindSound(handle);
  if (sound == nullptr) return -1;
  return ConvertFramesToMs(sound->FrameCount, sound->SampleRate);
}

int64_t GetSoundPlayPositionFrames(SoundHandle handle) {
  std::unique_lock<std::mutex> hold = LockMixer();
  MixerSound* sound = FindSound(handle);
  if (sound == nullptr) return -1;
  return sound->Position;
}

int ReleaseAllSounds(void) {
  int released = 0;
  for (int i = 0; i < MIXER_SOUND_CAPACITY; ++i) {
    SoundHandle handle = -1;
    {
      std::unique_lock<std::mutex> hold = LockMixer();
      if (GetMixerSlot(i)->InUse) handle = MakeSoundHandle(i);
    }
    if (handle >= 0 && ReleaseSound(handle) == 0) released += 1;
  }
  return released;
}
