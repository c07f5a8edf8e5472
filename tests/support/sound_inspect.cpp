// The sound table read under the mixer's lock, as the kit's own calls read it.
#include "support/sound_inspect.h"

#include "media/core/internal/mixer.h"

int CountLiveSounds(void) {
  std::lock_guard<std::mutex> hold(MixerLock);
  int live = 0;
  for (const MixerSound& sound : MixerSounds) live += sound.InUse;
  return live;
}

int GetSoundKitVolume(SoundHandle handle) {
  std::lock_guard<std::mutex> hold(MixerLock);
  MixerSound* sound = FindSound(handle);
  return sound == nullptr ? -1 : sound->Volume;
}

const void* GetSoundSamples(SoundHandle handle) {
  std::lock_guard<std::mutex> hold(MixerLock);
  MixerSound* sound = FindSound(handle);
  return sound == nullptr ? nullptr : sound->Samples;
}
