// Read-only views of the sound service for tests: how many sounds live, the kit volume a
// sound holds, and how often the volume was set.
#pragma once

#include <cstdint>

#include "media/media.h"

int CountLiveSounds(void);
// The kit volume last set on a live sound (255 when never set), or -1 for no sound.
int GetSoundKitVolume(SoundHandle sound);
// Calls of SetSoundVolume since the program started, on live handles or not.
int64_t GetSoundVolumeCallCount(void);
