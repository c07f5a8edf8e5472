// The playable formats: the 18-byte format block read into a sound's fields, the mixing
// function for its encoding and layout, and the weights that mix many channels down to two.
#include <cstring>

#include "base/byte_order.h"
#include "media/core/internal/mixer.h"
#include "media/core/internal/mixer_samples.h"

enum { FORMAT_TAG_PCM = 1, FORMAT_TAG_FLOAT = 3 };

// Speaker positions of the default WAVE channel orders, as (left, right) weights.
struct SpeakerWeights {
  float Left;
  float Right;
};
static constexpr float Side = 0.70710678f;  // -3 dB: centre and surround channels shared or folded in
static constexpr SpeakerWeights FrontLeft = {1.0f, 0.0f}, FrontRight = {0.0f, 1.0f}, Centre = {Side, Side},
                                LowFrequency = {0.0f, 0.0f}, RearLeft = {Side, 0.0f},
                                RearRight = {0.0f, Side}, RearCentre = {0.5f, 0.5f};

// Row n: the speakers of an n-channel sound in the default order (rows 3 to 8 are used).
static const SpeakerWeights DefaultLayouts[9][8] = {
    {},
    {},
    {},
    {FrontLeft, FrontRight, Centre},
    {FrontLeft, FrontRight, RearLeft, RearRight},
    {FrontLeft, FrontRight, Centre, RearLeft, RearRight},
    {FrontLeft, FrontRight, Centre, LowFrequency, RearLeft, RearRight},
    {FrontLeft, FrontRight, Centre, LowFrequency, RearCentre, RearLeft, RearRight},
    {FrontLeft, FrontRight, Centre, LowFrequency, RearLeft, RearRight, RearLeft, RearRight},
};

// Fills the downmix weights: the default speaker order up to eight channels, further ones
// alternately to the left and right; all scaled so that no side can exceed full scale.
static void FillDownmixWeights(MixerSound* sound) {
  const int channels = sound->Channels;
  sound->DownmixLeft.assign(channels, 0.0f);
  sound->DownmixRight.assign(channels, 0.0f);
  float sumLeft = 0.0f;
  float sumRight = 0.0f;
  for (int c = 0; c < channels; ++c) {
    SpeakerWeights w =
        c < 8 ? DefaultLayouts[channels < 8 ? channels : 8][c] : (c % 2 == 0 ? RearLeft : RearRight);
    sound->DownmixLeft[c] = w.Left;
    sound->DownmixRight[c] = w.Right;
    sumLeft += w.Left;
    sumRight += w.Right;
  }
  float scale = 1.0f / (sumLeft > sumRight ? sumLeft : sumRight);
  for (int c = 0; c < channels; ++c) {
    sound->DownmixLeft[c] *= scale;
    sound->DownmixRight[c] *= scale;
  }
}

// Picks the frame mixer and filter for an encoding of `Bytes` bytes per sample and the layout.
template <int Encoding, int Bytes>
static void SelectMixFrames(MixerSound* sound, int channels) {
  if (channels == 1) {
    sound->MixFrames = MixMonoFrames<Encoding, Bytes>;
    sound->FilterFrames = FilterFrames<MixMonoFrames<Encoding, Bytes>>;
  } else if (channels == 2) {
    sound->MixFrames = MixStereoFrames<Encoding, Bytes>;
    sound->FilterFrames = FilterFrames<MixStereoFrames<Encoding, Bytes>>;
  } else {
    sound->MixFrames = MixDownmixedFrames<Encoding, Bytes>;
    sound->FilterFrames = FilterFrames<MixDownmixedFrames<Encoding, Bytes>>;
  }
}

int DescribeSoundFormat(const uint8_t* formatBlock, MixerSound* sound) {
  if (formatBlock == nullptr) return -1;
  const int tag = GetLittle16(formatBlock);
  const int channels = GetLittle16(formatBlock + 2);
  const uint32_t rate = GetLittle32(formatBlock + 4);
  const int blockSize = GetLittle16(formatBlock + 12);
  const int bits = GetLittle16(formatBlock + 14);
  if (channels < 1 || rate < 1 || rate > MIXER_MAX_SAMPLE_RATE) return -1;
  if (bits % 8 != 0 || blockSize != channels * (bits / 8)) return -1;
  if (tag == FORMAT_TAG_PCM && bits == 8) {
    SelectMixFrames<SAMPLE_U8, 1>(sound, channels);
  } else if (tag == FORMAT_TAG_PCM && bits == 16) {
    SelectMixFrames<SAMPLE_S16, 2>(sound, channels);
  } else if (tag == FORMAT_TAG_PCM && bits == 24) {
    SelectMixFrames<SAMPLE_S24, 3>(sound, channels);
  } else if (tag == FORMAT_TAG_PCM && bits == 32) {
    SelectMixFrames<SAMPLE_S32, 4>(sound, channels);
  } else if (tag == FORMAT_TAG_FLOAT && bits == 32) {
    SelectMixFrames<SAMPLE_F32, 4>(sound, channels);
  } else {
    return -1;
  }
  sound->Channels = channels;
  sound->SampleRate = static_cast<int>(rate);
  sound->BlockSize = blockSize;
  if (channels > 2) FillDownmixWeights(sound);
  return 0;
}
