// The player's operations: screens, dropped files, the loop section, playback control, volume,
// the play clock and the per-pass workers. All of them work on the globals of app/globals.h.
#pragma once

#include <cstdint>

#include "app/loop/loop_file.h"
#include "media/media.h"
#include "spectrum/store/sample_store.h"

enum {
  SOUND_BUFFER_COUNT = 3,
  VOLUME_OVERLAY_PASSES = 24,
  VOLUME_OVERLAY_WAIT_MS = 41,
};

// Screens.
void RunWaitingForDrop(void);
void RunStartScreen(void);
void RunPlaying(void);

// Dropped files.
void LoadDroppedFile(int releaseCurrent);
SoundHandle MakeSoundFromStore(SampleStoreHandle store, int bufferCount);
// LoadSampleStore on a worker thread, the window pumped and a long load's progress shown
// meanwhile; a window closed during the load cancels it (-1).
SampleStoreHandle LoadStoreWhilePumping(const char* path);

// The loop-section file read into CurrentLoopSection, and its bounds.
int ReadLoopSection(void);
void ComputeLoopBounds(int64_t totalMs);

// Playback control.
void ApplyLoopSection(void);
void StartPlayback(void);
void StartAfterDrop(void);
void RestartPlayback(void);
void PausePlayback(void);
void ResumePlayback(void);
void ApplyVolumeToSound(void);
int CheckLoopSection(void);

// Volume and its overlay.
void ApplyWheelToVolume(bool armOverlay);
void VolumeOverlayStep(void);
int VolumeOverlayWorker(void);

// Workers and the play clock.
void RunWorkerAndWait(int (*procedure)(void));
int PlayClockWorker(void);
void SplitPlayTime(int64_t ms, int32_t* minutes, int32_t* seconds, int32_t* milliseconds);
void DrawPlayClock(void);
