// Starting, restarting, pausing and resuming the current sound, and the end-of-pass check that
// keeps it inside the loop section.
#include "app/globals.h"
#include "app/player.h"
#include "media/media.h"

// Reads the file afresh and puts the stopped sound at the loop start, which it loops back to
// from the loop end.
void ApplyLoopSection(void) {
  int opening = ReadLoopSection();
  int64_t totalMs = GetSoundTotalTimeMs(CurrentSound);
  ComputeLoopBounds(totalMs);
  SetSoundLoopStartMs(CurrentSound, CurrentLoopSection.LoopStartMs);
  SetSoundLoopEndMs(CurrentSound, CurrentLoopSection.LoopEndMs);
  SetSoundCurrentTimeMs(CurrentSound, CurrentLoopSection.LoopStartMs);
  CloseLoopSectionFile(opening);
}

// Starts a file loaded from the drop prompt; its volume is left as the new sound has it.
void StartPlayback(void) {
  ApplyLoopSection();
  PlaySound(CurrentSound, MEDIA_PLAY_LOOPED);
}

void StartAfterDrop(void) {
  ApplyLoopSection();
  ResumePlayback();
}

void RestartPlayback(void) {
  StopSound(CurrentSound, MEDIA_STOP_AT_ONCE);
  ApplyLoopSection();
  PlaySound(CurrentSound, MEDIA_PLAY_LOOPED);
}

void PausePlayback(void) { StopSound(CurrentSound, MEDIA_STOP_AT_ONCE); }

void ResumePlayback(void) {
  ApplyVolumeToSound();
  PlaySound(CurrentSound, MEDIA_PLAY_LOOPED);
}

void ApplyVolumeToSound(void) { SetSoundVolume(CurrentSound, 2 * VolumePercent); }

// Restarts from the loop start when the start in the file has moved or the play time has reached
// the end. Returns this pass's opening of the file, which stays open until the pass has ended.
int CheckLoopSection(void) {
  LoopSection* section = &CurrentLoopSection;
  int64_t currentMs = GetSoundCurrentTimeMs(CurrentSound);
  int64_t totalMs = GetSoundTotalTimeMs(CurrentSound);
  int64_t endBeforeMs = section->LoopEndMs;
  int opening = ReadLoopSection();
  ComputeLoopBounds(totalMs);
  // The sound meets a moved end itself when it still lies ahead; one already passed is the
  // restart's below.
  if (section->LoopEndMs != endBeforeMs) SetSoundLoopEndMs(CurrentSound, section->LoopEndMs);
  if (section->LoopStartMs != section->PreviousLoopStartMs) RestartPlayback();
  // The time from before a restart is compared on purpose: a start moved past the old position
  // and an end already passed both land on the loop start.
  if (currentMs >= section->LoopEndMs) RestartPlayback();
  section->PreviousLoopStartMs = section->LoopStartMs;
  return opening;
}
