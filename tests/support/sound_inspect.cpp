// The sound table read under the mixer's lock, as the kit's own calls read it.
#include "tests/support/sound_inspect.h"

#include "media/core/internal/mixer.h"

int CountLiveSounds(void) {
  std::unique_lock<std::mutex> hold = LockMixer();
  int live = 0;
  for (int slot = 0; slot < MIXER_SOUND_CAPACITY; slot++) live += GetMixerSlot(slot)->InUse;
  return live;
}

int GetSoundKitVolume(SoundHandle handle) {
  std::unique_lock<std::mutex> hold = LockMixer();
  MixerSound* sound = FindSound(handle);
  return sound == nullptr ? -1 : sound->Volume;
}

const void* GetSoundSamples(SoundHandle handle) {
  std::unique_lock<std::mutex> hold = LockMixer();
  MixerSound* sound = FindSound(handle);
  return sound == nullptr ? nullptr : sound->Samples;
}
