// The player's state for the whole run: the options, the screens' shared handles, the loop
// section, the volume, the overlay count and the play clock. ResetPlayerState gives every one
// its start value.
#pragma once

#include <cstdint>

#include "app/internal/command_line.h"
#include "app/loop/loop_file.h"
#include "media/media.h"
#include "spectrum/store/sample_store.h"

// Where playback stood and how long the sound is, as the paused screen shows them.
struct PlayClock {
  int32_t CurrentMinutes;
  int32_t CurrentSeconds;
  int32_t CurrentMilliseconds;
  int32_t TotalMinutes;
  int32_t TotalSeconds;
  int32_t TotalMilliseconds;
};

extern PlayerOptions CurrentOptions;
extern char DroppedPath[MEDIA_PATH_CAPACITY];
extern SampleStoreHandle CurrentStore;
extern SoundHandle CurrentSound;
extern MediaColor TextColor;
extern int32_t VolumePercent;
extern int32_t VolumeOverlayCounter;
extern LoopSection CurrentLoopSection;
extern PlayClock CurrentPlayClock;

// Gives every global its start-up value, so that the program can run again in one process.
void ResetPlayerState(void);
