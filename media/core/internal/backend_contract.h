// The contract between the platform-neutral core and a backend (SDL for the player, scripted
// for tests): what every backend supplies for the core to call, and the core services a
// backend may call. Beyond these a backend only fills and reads the core's state through its
// headers: input_state.h, drop_queue.h, back_buffer.h and kit_settings.h.
#pragma once

#include <cmath>
#include <cstdint>

enum { MIXER_DEFAULT_OUTPUT_RATE = 44100 };  // the output rate before any sound retunes it

// Backend supplies, core calls from InitMediaKit and EndMediaKit.
// Opens the backend's window (or its stand-in) after the core has made its state ready: 0 or -1.
int StartBackend(void);
// Closes whatever StartBackend opened; safe to call after a failed start.
void StopBackend(void);

// Backend supplies, core calls from PumpMessages, the input tests, PresentBackBuffer and
// WaitMilliseconds.
// Turns every waiting platform event into the core's input state and drop queue.
void PumpBackendEvents(void);
// Brings the input state up to the moment of the call; window events wait for the next pump.
void RefreshBackendInput(void);
// Shows the back buffer (its changed rows) and waits for the display's next refresh.
int PresentBackendFrame(void);
// Blocks the calling thread for at least `ms` milliseconds of the backend's time.
void WaitBackendMilliseconds(int ms);

// Backend supplies, core calls: the audio output. InitMediaKit opens it, EndMediaKit closes
// it, PlaySound retunes it when a sound starts while no other plays, and the last stop rests it.
// Starts the audio output (a device, or the silent real-time fallback): 0, or -1.
int OpenSoundService(void);
// Stops the output and frees every sound still alive (through ReleaseAllSounds).
void CloseSoundService(void);
// A sound of `rate` frames per second starts while no other plays: the output runs from now
// on, for that rate (the mixer's output rate too) unless it already runs for it.
void RetuneSoundOutput(int rate);
// The last playing sound has stopped: the output may stop until the next RetuneSoundOutput.
void RestSoundOutput(void);

// Core service, backend calls: the mixer pull, from the backend's audio thread.
// Fills `frameCount` interleaved stereo float frames with the mix of every playing sound.
void MixSoundOutput(float* out, int frameCount);
// One mixed sample as a 16-bit output sample: rounded to the nearest step and held to the range.
inline int16_t ConvertMixedSampleToPcm16(float sample) {
  float scaled = std::nearbyint(sample * 32768.0f);
  return static_cast<int16_t>(scaled > 32767.0f ? 32767.0f : (scaled < -32768.0f ? -32768.0f : scaled));
}
// Sets the rate of the frames MixSoundOutput produces; backends call it when the output changes.
void SetMixerOutputRate(int rate);
int GetMixerOutputRate(void);

// Core service, backend calls: the silent real-time output, a thread that pulls the mixer at
// `rate` frames per second and discards the frames, so that positions move as they would
// with a device. For a backend whose device does not open.
int StartSilentSoundOutput(int rate);
void StopSilentSoundOutput(void);

// Core service, backend calls from CloseSoundService: releases every live sound and returns
// how many there were.
int ReleaseAllSounds(void);
