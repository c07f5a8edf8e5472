// Music-like sound for the loop finder's tests: chords, a melody and a drum pattern made from
// a seed, and songs laid out as an intro, a stretch played twice and an outro.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// `frames` frames of music, mono, full scale 1, different for every seed.
std::vector<float> MakeMusic(int64_t frames, uint32_t sampleRate, uint32_t seed);

struct SongLayout {
  uint32_t SampleRate;
  int Channels;
  int64_t IntroFrames;
  int64_t StretchFrames;  // the period: the stretch follows itself once
  int64_t OutroFrames;
};

// The song's 16-bit interleaved samples (the second channel a little quieter).
std::vector<uint8_t> MakeSongPcm16(const SongLayout& layout, uint32_t seed);
// The song's first channel in whole 128ths of full scale (-128 to 127), one level a frame.
std::vector<int> MakeSongLevels(const SongLayout& layout, uint32_t seed);
// Writes the song as `name`, in the container of its extension (wav, flac, ogg, mp3); true on success.
bool WriteSong(const std::string& name, const SongLayout& layout, uint32_t seed);
