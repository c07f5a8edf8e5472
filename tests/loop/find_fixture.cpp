// The finder's music: chords that change every two seconds, a melody of eighth notes, a kick
// on every beat and a hi-hat between, at 120 beats a minute.
#include "tests/loop/find_fixture.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "spectrum/store/sample_store.h"
#include "tests/support/ffmpeg_tool.h"
#include "tests/support/wave_writer.h"

namespace {

// A linear congruential step that wraps modulo 2^32. The low bits of such a state repeat after
// short cycles, so the lowest eight are dropped before callers take a remainder; results lie in 0
// to 2^24 - 1.
uint32_t NextRandom(uint32_t* state) {
  *state = *state * 1664525u + 1013904223u;
  return *state >> 8;
}

}  // namespace

// Chords, melody and noise draw from one state in that order, so adding, removing or moving a draw
// changes everything after it. The chord count depends on `frames`, so a shorter piece need not be
// the opening of a longer one.
std::vector<float> MakeMusic(int64_t frames, uint32_t sampleRate, uint32_t seed) {
  std::vector<float> out(static_cast<size_t>(frames), 0.0f);
  uint32_t state = seed * 2654435761u + 12345;
  const double rate = sampleRate;
  const int roots[8] = {0, 5, 7, 3, 8, 10, 2, 4};
  int64_t chord = static_cast<int64_t>(2 * rate), note = static_cast<int64_t>(rate / 4),
          hit = static_cast<int64_t>(rate / 4);
  for (int64_t from = 0; from < frames; from += chord) {
    int root = roots[NextRandom(&state) % 8];
    for (int interval : {0, 4, 7}) {
      // Semitones above 220 Hz: root 5 with interval 4 gives 220 * 2^(9/12), about 370 Hz.
      double w = 2 * M_PI * 220 * std::pow(2.0, (root + interval) / 12.0) / rate;
      for (int64_t i = from; i < std::min(frames, from + chord); i++)
        out[static_cast<size_t>(i)] += static_cast<float>(0.08 * std::sin(w * static_cast<double>(i)));
    }
  }
  for (int64_t from = 0; from < frames; from += note) {
    double w = 2 * M_PI * 440 * std::pow(2.0, (NextRandom(&state) % 12) / 12.0) / rate;
    for (int64_t i = from; i < std::min(frames, from + note); i++)
      out[static_cast<size_t>(i)] += static_cast<float>(0.1 * std::sin(w * static_cast<double>(i)) *
                                                        std::exp(-static_cast<double>(i - from) / rate * 8));
  }
  // Hits come every quarter second and even ones carry the kick, hence one each half second. A hit
  // lasts 0.08 s, 3528 frames at 44100 Hz, and so ends before the next.
  for (int64_t k = 0; k * hit < frames; k++) {
    int64_t from = k * hit, to = std::min(frames, from + static_cast<int64_t>(0.08 * rate));
    for (int64_t i = from; i < to; i++) {
      double age = static_cast<double>(i - from) / rate;
      double noise = static_cast<double>(NextRandom(&state) % 2001) / 1000 - 1;
      double kick = k % 2 == 0 ? 0.3 * std::sin(2 * M_PI * 60 * age) * std::exp(-age * 30) : 0;
      out[static_cast<size_t>(i)] += static_cast<float>(kick + 0.05 * noise * std::exp(-age * 60));
    }
  }
  // The parts' peaks add up to at most 0.24 + 0.1 + 0.3 + 0.05 = 0.69, within full scale.
  return out;
}

std::vector<uint8_t> MakeSongPcm16(const SongLayout& layout, uint32_t seed) {
  std::vector<float> intro = MakeMusic(layout.IntroFrames, layout.SampleRate, seed);
  // The stretch is made once and inserted twice, so its passes match sample for sample.
  // Neighbouring seeds share material: seed 5's stretch draws from the same seed as seed 6's
  // intro.
  std::vector<float> stretch = MakeMusic(layout.StretchFrames, layout.SampleRate, seed + 1);
  std::vector<float> outro = MakeMusic(layout.OutroFrames, layout.SampleRate, seed + 2);
  std::vector<float> song = intro;
  song.insert(song.end(), stretch.begin(), stretch.end());
  song.insert(song.end(), stretch.begin(), stretch.end());
  song.insert(song.end(), outro.begin(), outro.end());
  std::vector<uint8_t> pcm;
  pcm.reserve(song.size() * static_cast<size_t>(layout.Channels) * 2);
  for (float value : song)
    for (int c = 0; c < layout.Channels; c++) {
      double scaled = std::fmax(-1.0, std::fmin(1.0, value * (c == 0 ? 1.0 : 0.9)));
      int16_t sample = static_cast<int16_t>(std::lrint(scaled * 30000));
      pcm.push_back(static_cast<uint8_t>(sample));
      // Low byte first, as WAVE wants: -2 is 0xFFFE and goes out as FE, FF.
      pcm.push_back(static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8));
    }
  return pcm;
}

std::vector<int> MakeSongLevels(const SongLayout& layout, uint32_t seed) {
  SongLayout mono = layout;
  // One channel suffices, since channel 0 has gain 1 whatever the channel count.
  mono.Channels = 1;
  std::vector<uint8_t> pcm = MakeSongPcm16(mono, seed);
  std::vector<int> levels(pcm.size() / 2);
  // The shift keeps the high byte and rounds down: 300 becomes 1, -300 becomes -2.
  for (size_t i = 0; i < levels.size(); i++)
    levels[i] = static_cast<int16_t>(static_cast<uint16_t>(pcm[2 * i] | pcm[2 * i + 1] << 8)) >> 8;
  return levels;
}

bool WriteSong(const std::string& name, const SongLayout& layout, uint32_t seed) {
  std::vector<uint8_t> wave = MakeWaveBytes(WAVE_FORMAT_TAG_PCM, static_cast<uint16_t>(layout.Channels),
                                            layout.SampleRate, 16, MakeSongPcm16(layout, seed));
  std::string extension = name.substr(name.rfind('.') + 1);
  if (extension == "wav") return WriteFileBytes(name, wave);
  std::string source = name + ".source.wav";
  if (!WriteFileBytes(source, wave)) return false;
  // An extension not listed here makes `at` throw std::out_of_range.
  const std::map<std::string, std::string> encoders = {
      {"ogg", "-c:a libvorbis -q:a 6"}, {"flac", "-c:a flac"}, {"mp3", "-c:a libmp3lame -b:a 192k"}};
  bool made = RunFfmpeg("-i '" + source + "' " + encoders.at(extension) + " '" + name + "'");
  // The intermediate wave goes whether or not the encoding succeeded.
  std::remove(source.c_str());
  return made;
}
