// The mixer's pull: every playing sound added into the output frames, with its gain ramp, its
// loop from the loop end (or the end of the data) back to the loop start, and a skip inside the
// loop. Runs on the audio thread under the mixer's lock; it never allocates and holds the lock
// only for the one block it mixes.
#include "media/core/internal/mixer.h"

#include <cstring>

#include "base/frame_time.h"
#include "media/core/internal/backend_contract.h"
#include "media/core/internal/core_counters.h"

static std::mutex MixerLock;
static MixerSound MixerSounds[MIXER_SOUND_CAPACITY];
MediaCoreCounters gMediaCoreCounters = {0};
static int MixerOutputRate = MIXER_DEFAULT_OUTPUT_RATE;

std::unique_lock<std::mutex> LockMixer(void) { return std::unique_lock<std::mutex>(MixerLock); }

MixerSound* GetMixerSlot(int slot) { return &MixerSounds[slot]; }

void SetMixerOutputRate(int rate) {
  std::unique_lock<std::mutex> hold = LockMixer();
  MixerOutputRate = rate;
}

int GetMixerOutputRate(void) {
  std::unique_lock<std::mutex> hold = LockMixer();
  return MixerOutputRate;
}

LoopRound GetLoopRound(const MixerSound& sound) {
  LoopRound round;
  round.Start = LandLoopStartFrame(sound.LoopStartFrame, sound.FrameCount);
  round.End = ResolveLoopWrapFrame(round.Start, sound.LoopEndFrame, sound.FrameCount);
  // Both parts keep a frame at least, so a round never stands still.
  bool inside = round.Start < sound.SkipFromFrame && sound.SkipFromFrame < sound.SkipToFrame &&
                sound.SkipToFrame < round.End;
  round.SkipFrom = inside ? sound.SkipFromFrame : round.End;
  round.SkipTo = inside ? sound.SkipToFrame : round.End;
  return round;
}

LoopPass GetLoopPass(const MixerSound& sound) {
  const LoopRound round = GetLoopRound(sound);
  if (sound.Position <= round.SkipFrom && round.SkipFrom < round.End)
    return LoopPass{round.SkipFrom, round.SkipTo};
  return LoopPass{sound.Position <= round.End ? round.End : sound.FrameCount, round.Start};
}

void AdvanceSoundPosition(MixerSound& sound, int64_t frames) {
  const LoopPass pass = GetLoopPass(sound);
  sound.Position += frames;
  if (sound.Position >= pass.End) {
    sound.Position = pass.Next;
    sound.WrappedFrom = pass.End;
    sound.WrappedTo = pass.Next;
  }
}

float StepSoundGain(MixerSound& sound) {
  if (sound.RampFramesLeft <= 0) return sound.Gain;
  sound.RampFramesLeft -= 1;
  // The last step lands on the target itself, so rounding in the steps never lingers.
  sound.Gain = sound.RampFramesLeft == 0 ? sound.TargetGain : sound.Gain + sound.GainStep;
  return sound.Gain;
}

// Mixes a sound at the output rate: whole runs up to the pass end at a steady gain, frame by
// frame while its gain ramps.
static void MixDirectSound(MixerSound& sound, float* out, int frameCount) {
  int64_t done = 0;
  while (done < frameCount) {
    int64_t run = GetLoopPass(sound).End - sound.Position;
    if (run > frameCount - done) run = frameCount - done;
    const uint8_t* source = sound.Samples + sound.Position * sound.BlockSize;
    if (sound.RampFramesLeft > 0) {
      if (run > sound.RampFramesLeft) run = sound.RampFramesLeft;
      for (int64_t i = 0; i < run; ++i) {
        sound.MixFrames(sound, source + i * sound.BlockSize, 1, StepSoundGain(sound), out + 2 * (done + i));
      }
    } else {
      sound.MixFrames(sound, source, run, sound.Gain, out + 2 * done);
    }
    done += run;
    AdvanceSoundPosition(sound, run);
  }
}

void MixSoundOutput(float* out, int frameCount) {
  std::memset(out, 0, sizeof(float) * 2 * static_cast<size_t>(frameCount > 0 ? frameCount : 0));
  std::unique_lock<std::mutex> hold = LockMixer();
  for (MixerSound& sound : MixerSounds) {
    if (!sound.InUse || !sound.Playing || sound.FrameCount <= 0) continue;
    AdvanceSoundPosition(sound, 0);  // a seek, a loop end or a skip put at the position has reached it
    if (sound.SampleRate == MixerOutputRate) {
      MixDirectSound(sound, out, frameCount);
    } else {
      MixResampledSound(sound, out, frameCount, MixerOutputRate);
    }
  }
}
