// Starting, restarting, pausing and resuming the current sound, and the end-of-pass check that
// keeps it inside the loop section (or, under --seam, its seam round).
#include <cstdint>

#include "app/internal/globals.h"
#include "app/internal/loop_section.h"
#include "app/internal/playback.h"
#include "app/internal/seam_round.h"
#include "media/media.h"

// Whether the loop file's frames pair holds for the current sound's store.
static bool HasSectionFrames(void) {
  const SampleStore* store = GetSampleStore(CurrentStore);
  return store != nullptr && HasLoopSectionFrames(&CurrentLoopSection, store->SampleRate, store->FrameCount);
}

// Gives the sound the section's loop start and end: the frames pair where it holds, else the
// milliseconds; under --seam also the seam round's skip. Returns the frame a start lands on
// under --seam, else -1.
static int64_t SetSoundLoopFromSection(bool frames) {
  const LoopSection* section = &CurrentLoopSection;
  if (frames) {
    SetSoundLoopStartFrame(CurrentSound, section->FramesStart);
    SetSoundLoopEndFrame(CurrentSound, section->FramesEnd);
  } else {
    SetSoundLoopStartMs(CurrentSound, section->LoopStartMs);
    // A section with no length leaves the sound's own loop at the end of the data; the end's
    // frame, rounded up, could otherwise lie one frame past the start's and loop that frame.
    bool looped = section->LoopEndMs > section->LoopStartMs;
    SetSoundLoopEndMs(CurrentSound, looped ? section->LoopEndMs : INT64_MAX);
  }
  return SetSeamRound();
}

// Reads the file afresh and puts the stopped sound at the loop start (under --seam, at its
// seam round's start), which it loops back to from the loop end.
void ApplyLoopSection(void) {
  int opening = ReadLoopSection();
  int64_t totalMs = GetSoundTotalTimeMs(CurrentSound);
  ComputeLoopBounds(totalMs);
  bool frames = HasSectionFrames();
  int64_t seamStart = SetSoundLoopFromSection(frames);
  if (seamStart >= 0) SetSoundPlayPositionFrames(CurrentSound, seamStart);
  else if (frames) SetSoundPlayPositionFrames(CurrentSound, CurrentLoopSection.FramesStart);
  else SetSoundCurrentTimeMs(CurrentSound, CurrentLoopSection.LoopStartMs);
  CloseLoopSectionFile(opening);
}

// Starts a newly loaded file with the volume shown, as a resume does: a new sound would
// otherwise play at the kit's full level, louder than the same 100 after a pause.
void StartPlayback(void) {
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
  int64_t currentFrame = GetSoundPlayPositionFrames(CurrentSound);
  int64_t totalMs = GetSoundTotalTimeMs(CurrentSound);
  int opening = ReadLoopSection();
  ComputeLoopBounds(totalMs);
  // The sound meets a moved end itself when it still lies ahead, one already passed is the
  // restart's below; a start moved within its millisecond (a new frames pair) takes effect at
  // the next wrap. Setting both again when nothing moved changes nothing.
  SetSoundLoopFromSection(HasSectionFrames());
  if (section->LoopStartMs != section->PreviousLoopStartMs) RestartPlayback();
  // The time from before a restart is compared on purpose: a start moved past the old position
  // and an end already passed both land on the loop start. A frames pair's end is compared in
  // frames: where the clamp brought its end back to the total time (an end at the data's end or
  // in its last partial millisecond), the last frames before the end already reach that time.
  bool pastEnd = HasSectionFrames() ? currentFrame >= section->FramesEnd : currentMs >= section->LoopEndMs;
  if (pastEnd) RestartPlayback();
  section->PreviousLoopStartMs = section->LoopStartMs;
  return opening;
}
