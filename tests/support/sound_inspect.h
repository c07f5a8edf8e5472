// Read-only views of the kit's sound table for tests: how many sounds live, the kit volume a
// sound holds, and where a sound's samples lie.
#pragma once

#include <cstdint>

#include "media/media.h"

int CountLiveSounds(void);
// The kit volume last set on a live sound (255 when never set), or -1 for no sound.
int GetSoundKitVolume(SoundHandle sound);
// The first sample byte a live sound plays from, or null for no sound.
const void* GetSoundSamples(SoundHandle sound);
