// What the scripted backend heard: the mixer's output captured frame by frame as virtual time
// advances, for tests to read. InitMediaKit starts a fresh capture at 44,100 frames per
// second; a sound that starts playing while no other plays switches the capture to its own
// rate, so at kit volume 255 each captured 16-bit sample equals its source sample.
#pragma once

#include <cstdint>

// Frames captured since the last InitMediaKit.
int64_t GetCapturedFrameCount(void);
// The capture's current rate in frames per second.
int GetCapturedFrameRate(void);
// A captured sample as the mixer made it (channel 0 left, 1 right; full scale 1.0).
float GetCapturedSample(int64_t frame, int channel);
// The same sample as a 16-bit value, rounded and held to the 16-bit range.
int16_t GetCapturedPcm16(int64_t frame, int channel);
// Sounds the kit still had to free at the last EndMediaKit.
int GetSoundsLeftAtClose(void);
// Makes the output a device that runs at `rate` only, from the next InitMediaKit on, so that a
// sound of any other rate is resampled; 0, as after ResetScript, follows the sounds' rates.
void SetScriptSoundDeviceRate(int rate);
