// Playback control of the current sound: its loop section, start, pause and resume.
#pragma once

void ApplyLoopSection(void);
void StartPlayback(void);
void RestartPlayback(void);
void PausePlayback(void);
void ResumePlayback(void);
void ApplyVolumeToSound(void);
int CheckLoopSection(void);
