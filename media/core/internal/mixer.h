// The platform-neutral mixer: the table of playable sounds and the lock that guards it. The
// pull that a backend's audio output makes is declared in the backend contract.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "media/media.h"

enum {
  MIXER_SOUND_CAPACITY = 256,  // sounds alive at once; the handle keeps the slot in its low bits
  MIXER_HANDLE_SLOT_BITS = 8,
  MIXER_MAX_SAMPLE_RATE = 1000000,
};

enum SampleEncoding { SAMPLE_U8, SAMPLE_S16, SAMPLE_S24, SAMPLE_S32, SAMPLE_F32 };

struct MixerSound;
// Adds `frameCount` frames from `source` to the stereo float frames at `out`, scaled by `gain`.
typedef void (*MixFramesFunction)(const MixerSound& sound, const uint8_t* source, int64_t frameCount,
                                  float gain, float* out);
// Adds `taps` consecutive frames from `first`, each scaled by its weight, into one stereo frame.
typedef void (*FilterFramesFunction)(const MixerSound& sound, const uint8_t* first, const float* weights,
                                     int taps, float* frame);

// One playable sound. Everything below the samples changes only under the mixer's lock.
struct MixerSound {
  int InUse = 0;
  uint32_t Generation = 0;           // bumped at each release so an old handle never names a new sound
  const uint8_t* Samples = nullptr;  // its frames, held through SamplesOwner
  void (*ReleaseSamples)(void* owner) = nullptr;
  void* SamplesOwner = nullptr;
  int64_t FrameCount = 0;
  int Channels = 0;
  int SampleRate = 0;
  int BlockSize = 0;
  std::vector<float> DownmixLeft;  // per-channel weights when there are more than two channels
  std::vector<float> DownmixRight;
  MixFramesFunction MixFrames = nullptr;
  FilterFramesFunction FilterFrames = nullptr;

  int Playing = 0;
  int64_t Position = 0;        // next frame of the data to play
  int64_t LoopStartFrame = 0;  // as set; one outside the data loops to frame 0
  int64_t LoopEndFrame = 0;    // as set; one at or before the loop start loops at the end of the data
  int64_t SkipFromFrame = 0;   // as set; a skip that does not lie inside the loop is none
  int64_t SkipToFrame = 0;
  int64_t WrappedFrom = 0;  // the frame the last loop back or skip came from since the last seek, 0 for none
  int64_t WrappedTo = 0;    // and the frame it went on at
  int64_t ResamplePhase = 0;  // fraction of a source frame, in units of 1 / output rate
  int Volume = 255;
  float Gain = 1.0f;  // gain applied to the next frame
  float TargetGain = 1.0f;
  float GainStep = 0.0f;
  int RampFramesLeft = 0;
};

// Holds the lock that guards the sound table for as long as the returned lock lives.
std::unique_lock<std::mutex> LockMixer(void);
// The sound in `slot` (0 to MIXER_SOUND_CAPACITY - 1), live or not; the caller holds the lock.
MixerSound* GetMixerSlot(int slot);

// The live sound a handle names, or null; the caller holds the mixer's lock.
MixerSound* FindSound(SoundHandle handle);

// Fills a sound's format fields and mixing function from an 18-byte format block: 0, or -1
// for a format the mixer cannot play.
int DescribeSoundFormat(const uint8_t* formatBlock, MixerSound* sound);
// One round of the loop as it plays: [Start, SkipFrom), then [SkipTo, End). Without a skip
// inside the loop both skip frames are End, and the round is [Start, End).
struct LoopRound {
  int64_t Start;  // the loop start when it lies inside the data, else frame 0
  int64_t SkipFrom;
  int64_t SkipTo;
  int64_t End;  // the loop end, or the end of the data for one at or before the start or past the data
};
LoopRound GetLoopRound(const MixerSound& sound);

// The pass under way: the frame it ends before and the frame playback goes on at from there.
struct LoopPass {
  int64_t End;
  int64_t Next;
};
// Up to the skip while playback has not passed it, then up to the loop end; past the loop end
// (an end set behind the position) up to the end of the data. Either of the last two goes on
// at the loop start.
LoopPass GetLoopPass(const MixerSound& sound);
// Moves the position on by `frames`, which must not run past the pass end; on reaching the pass
// end playback goes on at the pass's next frame, so a position left at the end is moved on by 0 frames.
void AdvanceSoundPosition(MixerSound& sound, int64_t frames);
// Mixes a sound whose rate differs from the output rate through the windowed-sinc resampler.
void MixResampledSound(MixerSound& sound, float* out, int frameCount, int outputRate);
// Builds the resampler's kernel table; called before any sound can need it.
void PrepareResampleKernel(void);
// Steps the gain ramp by one frame and returns the gain for that frame.
float StepSoundGain(MixerSound& sound);
