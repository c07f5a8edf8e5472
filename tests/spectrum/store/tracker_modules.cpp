// The four tracker formats written from their file layouts: ProTracker MOD (big-endian, "M.K."
// at 1080), Scream Tracker 3 S3M and Impulse Tracker IT (little-endian, parts found through
// offsets), and FastTracker 2 XM (little-endian, delta-coded samples).
#include "tests/spectrum/store/tracker_modules.h"

#include <cstring>

namespace {

constexpr int kSampleBytes = 2000;  // 8-bit mono frames

// The square wave, as signed 8-bit samples.
std::vector<uint8_t> SignedSquare(void) {
  std::vector<uint8_t> wave;
  for (int i = 0; i < kSampleBytes; i++) wave.push_back((i / 20) % 2 ? 100 - 128 + 256 : 28);
  return wave;
}

void Put(std::vector<uint8_t>* out, const std::vector<uint8_t>& bytes) {
  out->insert(out->end(), bytes.begin(), bytes.end());
}
void PutText(std::vector<uint8_t>* out, const char* text, size_t size) {
  for (size_t i = 0; i < size; i++) out->push_back(i < strlen(text) ? static_cast<uint8_t>(text[i]) : 0);
}
void PutZeros(std::vector<uint8_t>* out, size_t count) { out->insert(out->end(), count, 0); }
void PutLe(std::vector<uint8_t>* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; i++) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}
void PutBe16(std::vector<uint8_t>* out, uint16_t value) {
  out->push_back(static_cast<uint8_t>(value >> 8));
  out->push_back(static_cast<uint8_t>(value));
}
std::vector<uint8_t> MakeMod(void) {
  std::vector<uint8_t> out;
  PutText(&out, "tamsurel", 20);
  for (int sample = 0; sample < 31; sample++) {
    PutText(&out, sample == 0 ? "square" : "", 22);
    PutBe16(&out, sample == 0 ? kSampleBytes / 2 : 0);  // length in words
    out.push_back(0);                                   // finetune
    out.push_back(sample == 0 ? 64 : 0);                // volume
    PutBe16(&out, 0);                                   // loop start
    PutBe16(&out, sample == 0 ? kSampleBytes / 2 : 1);  // loop length, 1 for none
  }
  out.push_back(1);    // one position
  out.push_back(127);  // restart
  PutZeros(&out, 128);
  PutText(&out, "M.K.", 4);
  const uint16_t period = 428;  // C-2
  const std::vector<uint8_t> cell = {static_cast<uint8_t>(period >> 8), static_cast<uint8_t>(period), 1 << 4,
                                     0};
  Put(&out, cell);
  PutZeros(&out, 64 * 4 * 4 - cell.size());
  Put(&out, SignedSquare());
  return out;
}

std::vector<uint8_t> MakeS3m(void) {
  const size_t instrumentAt = 112, patternAt = 192;
  std::vector<uint8_t> out;
  PutText(&out, "tamsurel", 28);
  out.push_back(0x1A);
  out.push_back(16);  // module type
  PutZeros(&out, 2);
  for (uint32_t word : {2u, 1u, 1u, 0u, 0x1320u, 2u})
    PutLe(&out, word, 2);  // orders, ins, pats, flags, version, unsigned
  PutText(&out, "SCRM", 4);
  for (uint8_t byte : {64, 6, 125, 0xB0, 0, 0}) out.push_back(byte);  // volumes, speed, tempo, stereo
  PutZeros(&out, 10);
  out.push_back(0);  // the first channel on the left, the others unused
  out.insert(out.end(), 31, 255);
  for (uint8_t order : {0, 255}) out.push_back(order);
  PutLe(&out, instrumentAt / 16, 2);
  PutLe(&out, patternAt / 16, 2);
  PutZeros(&out, instrumentAt - out.size());
  std::vector<uint8_t> rows = {0x20, 0x40, 1};  // channel 0: note C-4, instrument 1
  rows.insert(rows.end(), 64, 0);               // the end of each row
  const size_t sampleAt = (patternAt + 2 + rows.size() + 15) / 16 * 16;
  out.push_back(1);  // a sample
  PutText(&out, "square", 12);
  out.push_back(static_cast<uint8_t>(sampleAt / 16 >> 16));
  PutLe(&out, static_cast<uint32_t>(sampleAt / 16), 2);
  for (uint32_t value : {uint32_t{kSampleBytes}, 0u, uint32_t{kSampleBytes}}) PutLe(&out, value, 4);
  for (uint8_t byte : {64, 0, 0, 1}) out.push_back(byte);  // volume, packing, looped
  PutLe(&out, 8363, 4);
  PutZeros(&out, 12);
  PutText(&out, "square", 28);
  PutText(&out, "SCRS", 4);
  PutLe(&out, static_cast<uint32_t>(rows.size() + 2), 2);
  Put(&out, rows);
  PutZeros(&out, sampleAt - out.size());
  for (uint8_t sample : SignedSquare()) out.push_back(static_cast<uint8_t>(sample ^ 0x80));
  return out;
}

std::vector<uint8_t> MakeXm(void) {
  std::vector<uint8_t> out;
  PutText(&out, "Extended Module: ", 17);
  PutText(&out, "tamsurel", 20);
  out.push_back(0x1A);
  PutText(&out, "tamsurel", 20);
  PutLe(&out, 0x0104, 2);
  PutLe(&out, 276, 4);
  for (uint32_t word : {1u, 0u, 2u, 1u, 1u, 1u, 6u, 125u})
    PutLe(&out, word, 2);  // song, channels, ..., tempo
  PutZeros(&out, 256);
  std::vector<uint8_t> cells = {0x83, 49, 1, 0x80};  // C-4 with instrument 1, then an empty cell
  cells.insert(cells.end(), 2 * 63, 0x80);
  PutLe(&out, 9, 4);
  out.push_back(0);
  PutLe(&out, 64, 2);
  PutLe(&out, static_cast<uint32_t>(cells.size()), 2);
  Put(&out, cells);
  const size_t instrumentAt = out.size();
  PutLe(&out, 263, 4);
  PutText(&out, "square", 22);
  out.push_back(0);
  PutLe(&out, 1, 2);
  PutLe(&out, 40, 4);
  PutZeros(&out, instrumentAt + 263 - out.size());
  for (uint32_t value : {uint32_t{kSampleBytes}, 0u, uint32_t{kSampleBytes}}) PutLe(&out, value, 4);
  for (uint8_t byte : {64, 0, 1, 128, 0, 0}) out.push_back(byte);  // volume, finetune, looped, pan, note, -
  PutText(&out, "square", 22);
  uint8_t previous = 0;
  for (uint8_t sample : SignedSquare()) {
    out.push_back(static_cast<uint8_t>(sample - previous));
    previous = sample;
  }
  return out;
}

std::vector<uint8_t> MakeIt(void) {
  const size_t sampleHeaderAt = 192 + 2 + 4 + 4, patternAt = sampleHeaderAt + 80;
  std::vector<uint8_t> rows = {0x81, 0x03, 60, 1};  // channel 1: note C-5, sample 1
  rows.insert(rows.end(), 64, 0);
  const size_t sampleAt = patternAt + 8 + rows.size();
  std::vector<uint8_t> out;
  PutText(&out, "IMPM", 4);
  PutText(&out, "tamsurel", 26);
  for (uint32_t word : {0x1004u, 2u, 0u, 1u, 1u, 0x0214u, 0x0214u, 1u, 0u}) PutLe(&out, word, 2);
  for (uint8_t byte : {128, 48, 6, 125, 128, 0}) out.push_back(byte);  // volumes, speed, tempo, separation
  PutZeros(&out, 2 + 4 + 4);                                           // no message
  out.insert(out.end(), 64, 32);                                       // pan
  out.insert(out.end(), 64, 64);                                       // volume
  for (uint8_t order : {0, 255}) out.push_back(order);
  PutLe(&out, static_cast<uint32_t>(sampleHeaderAt), 4);
  PutLe(&out, static_cast<uint32_t>(patternAt), 4);
  std::vector<uint8_t> sample;
  PutText(&sample, "IMPS", 4);
  PutText(&sample, "square", 12);
  for (uint8_t byte : {0, 64, 0x11, 64}) sample.push_back(byte);  // global volume, looped sample, volume
  PutText(&sample, "square", 26);
  for (uint8_t byte : {1, 0}) sample.push_back(byte);  // signed samples
  for (uint32_t value : {uint32_t{kSampleBytes}, 0u, uint32_t{kSampleBytes}, 8363u, 0u, 0u,
                         static_cast<uint32_t>(sampleAt), 0u})
    PutLe(&sample, value, 4);
  Put(&out, sample);
  PutLe(&out, static_cast<uint32_t>(rows.size()), 2);
  PutLe(&out, 64, 2);
  PutZeros(&out, 4);
  Put(&out, rows);
  Put(&out, SignedSquare());
  return out;
}

}  // namespace

std::vector<uint8_t> MakeTrackerModule(TrackerFormat format) {
  switch (format) {
    case TRACKER_MOD: return MakeMod();
    case TRACKER_S3M: return MakeS3m();
    case TRACKER_XM: return MakeXm();
    case TRACKER_IT: return MakeIt();
  }
  return {};
}
