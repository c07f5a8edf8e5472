// The seam round as a WAVE file: the store's format block and, byte for byte, the frames that
// the player's --seam plays in one round, so any editor or player can loop over the join.
#include <cerrno>
#include <cstring>
#include <vector>

#include "tools/loop/commands/internal/loop_commands.h"
#include "tools/loop/commands/internal/seam_outputs.h"
#include "tools/loop/files/atomic_file.h"

namespace {

// Writes the low byte first whatever the host's byte order, as RIFF sizes need: 300 goes out as
// the bytes 44, 1, 0, 0.
void PutLe32(std::vector<uint8_t>* out, uint32_t value) {
  for (int i = 0; i < 4; i++) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Copies the half-open range [from, to) as raw blocks, with no sample conversion. Both bounds must
// lie within the store and `from` must not be past `to`; equal bounds add nothing.
void PutFrames(const SampleStore* store, int64_t from, int64_t to, std::vector<uint8_t>* out) {
  const uint8_t* first = store->Samples + from * store->BlockSize;
  out->insert(out->end(), first, first + (to - from) * store->BlockSize);
}

}  // namespace

int WriteSeamRender(const SampleStore* store, const PlayedSection* played, SeamRound round,
                    const char* outPath, bool force) {
  const int64_t frames = (played->EndFrame - round.First) + (round.SkipFrom - played->StartFrame);
  const int64_t dataBytes = frames * store->BlockSize;
  // Counts the form type, two chunk headers of 8 bytes, the format block, the samples and a pad
  // byte when they are odd: 3 frames of 3 bytes make 9 + 1.
  const int64_t formBytes = 4 + 8 + WAVE_FORMAT_BLOCK_BYTES + 8 + dataBytes + (dataBytes & 1);
  // Checked before memory is reserved; past this point both casts to 32 bits keep their whole
  // value.
  if (formBytes > UINT32_MAX)
    return ReportLoopFailure(-1, "%s: the seam round of %lld frames is too long for a WAVE file", outPath,
                             static_cast<long long>(frames));
  std::vector<uint8_t> wave;
  // The 8 extra bytes are "RIFF" and the size field, which the form size leaves out.
  wave.reserve(static_cast<size_t>(formBytes + 8));
  const char* riff = "RIFF";
  wave.insert(wave.end(), riff, riff + 4);
  PutLe32(&wave, static_cast<uint32_t>(formBytes));
  const char* head = "WAVEfmt ";
  wave.insert(wave.end(), head, head + 8);
  PutLe32(&wave, WAVE_FORMAT_BLOCK_BYTES);
  uint8_t format[WAVE_FORMAT_BLOCK_BYTES];
  GetSampleStoreFormatBlock(store, format);
  wave.insert(wave.end(), format, format + WAVE_FORMAT_BLOCK_BYTES);
  const char* data = "data";
  wave.insert(wave.end(), data, data + 4);
  PutLe32(&wave, static_cast<uint32_t>(dataBytes));
  // The loop end's frames go first, so the wrap falls inside the file.
  PutFrames(store, round.First, played->EndFrame, &wave);
  PutFrames(store, played->StartFrame, round.SkipFrom, &wave);
  // The pad byte counts in the form size but not in the data chunk's own size.
  if (dataBytes & 1) wave.push_back(0);
  if (WriteNewFile(outPath, wave.data(), wave.size(), force) != 0)
    return ReportLoopFailure(-1, "%s: cannot be written: %s", outPath, strerror(errno));
  return 0;
}
