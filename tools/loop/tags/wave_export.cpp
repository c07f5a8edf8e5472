// A WAVE file copied chunk by chunk with its smpl chunk added or replaced and its id3 chunk
// (added where there is none and fields are to be written) given the loop's TXXX frames; the
// RIFF size made to fit.
#include <cstring>
#include <vector>

#include "base/byte_order.h"
#include "base/regular_file.h"
#include "tools/loop/files/file_bytes.h"
#include "tools/loop/tags/internal/wave_id3.h"
#include "tools/loop/tags/loop_export.h"
#include "tools/loop/tags/wave_chunks.h"

namespace {

enum {
  // Maker, product, period, unity note, pitch, SMPTE format and offset: all before the count.
  SMPL_KEPT_HEADER_BYTES = SMPL_LOOP_COUNT_AT,
  MIDI_MIDDLE_C = 60,
};

constexpr int64_t kMostRiffBytes = 0xffffffffll;
constexpr int64_t kMostEditedChunkBytes = static_cast<int64_t>(64) << 20;

void AppendBytes(std::vector<uint8_t>* bytes, const void* more, size_t count) {
  const uint8_t* at = static_cast<const uint8_t*>(more);
  bytes->insert(bytes->end(), at, at + count);
}

void AppendLittle32(std::vector<uint8_t>* bytes, uint32_t value) {
  uint8_t word[4];
  PutLittle32(word, value);
  AppendBytes(bytes, word, 4);
}

// A smpl body of one forward loop, keeping the sampler fields and sampler data of `old`.
std::vector<uint8_t> MakeSmplBody(const std::vector<uint8_t>& old, const LoopTagPlan& plan,
                                  uint32_t sampleRate) {
  std::vector<uint8_t> body;
  std::vector<uint8_t> samplerData;
  if (old.size() >= SMPL_HEADER_BYTES) {
    AppendBytes(&body, old.data(), SMPL_KEPT_HEADER_BYTES);
    uint64_t dataAt = SMPL_HEADER_BYTES +
                      static_cast<uint64_t>(GetLittle32(old.data() + SMPL_LOOP_COUNT_AT)) * SMPL_LOOP_BYTES;
    uint64_t dataBytes = GetLittle32(old.data() + SMPL_DATA_BYTES_AT);
    if (dataAt <= old.size() && dataBytes <= old.size() - dataAt)
      samplerData.assign(old.begin() + static_cast<int64_t>(dataAt),
                         old.begin() + static_cast<int64_t>(dataAt + dataBytes));
  } else {
    AppendLittle32(&body, 0);
    AppendLittle32(&body, 0);
    AppendLittle32(&body, sampleRate == 0 ? 0 : static_cast<uint32_t>(1000000000u / sampleRate));
    AppendLittle32(&body, MIDI_MIDDLE_C);
    AppendLittle32(&body, 0);
    AppendLittle32(&body, 0);
    AppendLittle32(&body, 0);
  }
  AppendLittle32(&body, 1);
  AppendLittle32(&body, static_cast<uint32_t>(samplerData.size()));
  const uint32_t loop[6] = {
      0, 0, static_cast<uint32_t>(plan.SmplStart), static_cast<uint32_t>(plan.SmplStoredEnd), 0, 0};
  for (uint32_t word : loop) AppendLittle32(&body, word);
  AppendBytes(&body, samplerData.data(), samplerData.size());
  return body;
}

void AppendChunk(std::vector<uint8_t>* header, const char* tag, const std::vector<uint8_t>& body) {
  AppendBytes(header, tag, 4);
  AppendLittle32(header, static_cast<uint32_t>(body.size()));
  AppendBytes(header, body.data(), body.size());
  if (body.size() & 1) header->push_back(0);
}

// One piece of the new file: a chunk copied from the old one, or bytes made here.
struct WavePiece {
  const RiffChunk* Copied;
  std::vector<uint8_t> Made;
};

}  // namespace

int ExportWaveLoop(FILE* in, int64_t inBytes, const WaveChunkList& list, FILE* out, const LoopTagPlan& plan,
                   uint32_t sampleRate, char* problem) {
  if (list.Rf64) {
    snprintf(problem, LOOP_EXPORT_PROBLEM_BYTES, "an RF64 file: its chunks cannot take a 32-bit RIFF size");
    return -1;
  }
  // Past the form the RIFF size states, what holds no whole chunk (an ID3v1 tag, say) is no
  // damage: those bytes follow the copy's form as they followed the file's.
  if (list.Truncated && list.WholeChunksEnd < list.StatedFormEnd) {
    const RiffChunk& last = list.Chunks.back();
    snprintf(problem, LOOP_EXPORT_PROBLEM_BYTES, "damaged: chunk \"%.4s\" runs past the end of the file",
             last.Tag);
    return -1;
  }
  size_t wholeChunks = list.Chunks.size() - (list.Truncated ? 1 : 0);
  if (plan.SmplStoredEnd > 0xffffffffll) {
    snprintf(problem, LOOP_EXPORT_PROBLEM_BYTES, "the loop lies past what a smpl chunk can name");
    return -1;
  }
  std::vector<WavePiece> pieces;
  bool placedSmpl = false, placedId3 = false;
  for (size_t i = 0; i < wholeChunks; ++i) {
    const RiffChunk& chunk = list.Chunks[i];
    bool smpl = IsRiffChunk(chunk, "smpl");
    bool id3 = IsRiffChunk(chunk, "id3 ") || IsRiffChunk(chunk, "ID3 ");
    if (!smpl && !id3) {
      pieces.push_back(WavePiece{&chunk, {}});
      continue;
    }
    // One chunk of each, in the place of the first.
    if ((smpl && placedSmpl) || (id3 && placedId3)) continue;
    if (chunk.Size > kMostEditedChunkBytes) {
      snprintf(problem, LOOP_EXPORT_PROBLEM_BYTES, "its \"%.4s\" chunk is too large to edit", chunk.Tag);
      return -1;
    }
    std::vector<uint8_t> old(static_cast<size_t>(chunk.Size));
    if (!ReadFileBytesAt(in, chunk.Offset + 8, old.data(), old.size())) {
      snprintf(problem, LOOP_EXPORT_PROBLEM_BYTES, "reading its \"%.4s\" chunk failed", chunk.Tag);
      return -1;
    }
    WavePiece piece = {nullptr, {}};
    if (smpl) {
      AppendChunk(&piece.Made, "smpl", MakeSmplBody(old, plan, sampleRate));
      placedSmpl = true;
    } else {
      std::vector<uint8_t> tag;
      if (EditId3LoopTag(old, plan.Fields, &tag) != 0) {
        snprintf(problem, LOOP_EXPORT_PROBLEM_BYTES,
                 "its id3 chunk is no ID3v2.3 or 2.4 tag that can be edited");
        return -1;
      }
      char tagName[5];
      memcpy(tagName, chunk.Tag, 4);
      tagName[4] = '\0';
      AppendChunk(&piece.Made, tagName, tag);
      placedId3 = true;
    }
    pieces.push_back(piece);
  }
  if (!placedSmpl) {
    pieces.push_back(WavePiece{nullptr, {}});
    AppendChunk(&pieces.back().Made, "smpl", MakeSmplBody({}, plan, sampleRate));
  }
  if (!placedId3 && !plan.Fields.empty()) {
    std::vector<uint8_t> tag;
    EditId3LoopTag({}, plan.Fields, &tag);
    pieces.push_back(WavePiece{nullptr, {}});
    AppendChunk(&pieces.back().Made, "id3 ", tag);
  }
  int64_t formBytes = 4;
  for (const WavePiece& piece : pieces)
    formBytes += piece.Copied != nullptr ? 8 + piece.Copied->Size + (piece.Copied->Size & 1)
                                         : static_cast<int64_t>(piece.Made.size());
  if (formBytes > kMostRiffBytes) {
    snprintf(problem, LOOP_EXPORT_PROBLEM_BYTES, "the copy would pass the 4 GiB a RIFF file can hold");
    return -1;
  }
  uint8_t header[12] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  PutLittle32(header + 4, static_cast<uint32_t>(formBytes));
  bool written = fwrite(header, 1, sizeof header, out) == sizeof header;
  for (const WavePiece& piece : pieces) {
    if (!written) break;
    if (piece.Copied == nullptr) {
      written = fwrite(piece.Made.data(), 1, piece.Made.size(), out) == piece.Made.size();
      continue;
    }
    const RiffChunk& chunk = *piece.Copied;
    // A final odd-sized chunk may lack its pad byte in the file; the copy has one.
    int64_t present = chunk.Offset + 8 + chunk.Size + (chunk.Size & 1) <= inBytes
                          ? chunk.Size + (chunk.Size & 1)
                          : chunk.Size;
    written = CopyFileBytes(in, chunk.Offset, 8 + present, out) &&
              (present > chunk.Size || !(chunk.Size & 1) || fputc(0, out) == 0);
  }
  if (written && list.WholeChunksEnd < inBytes)
    written = CopyFileBytes(in, list.WholeChunksEnd, inBytes - list.WholeChunksEnd, out);
  if (!written) {
    snprintf(problem, LOOP_EXPORT_PROBLEM_BYTES, "reading the file or writing its copy failed");
    return -1;
  }
  return 0;
}
