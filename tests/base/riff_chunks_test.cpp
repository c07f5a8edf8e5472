// The RIFF chunk walk over small damaged forms: each option changes the answer on the files it
// is there for, and no size is trusted past the end of the file.
#include "base/riff_chunks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Builds small RIFF and RF64 files in memory, byte by byte, and compares what the chunk walk
// reports with a table of expected answers. Each table row carries its bytes and options through a
// walk over an in-memory stream, which boils the answer down to a start status, a string of tags
// and sizes, and a truncation flag. Sizes are declared apart from the bodies, so a form can lie
// about its own length.
struct TestChunk {
  const char* Tag;
  uint32_t DeclaredSize;
  std::vector<uint8_t> Body;
};

// Least significant byte first, as RIFF stores numbers: 20 in width 4 becomes 14 00 00 00 in hex.
// Width may be at most 8, or the shift would reach the 64 bits of the value.
void PutWord(std::vector<uint8_t>* bytes, uint64_t value, int width) {
  for (int i = 0; i < width; i++) bytes->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A ds64 body whose data size is `dataBytes`.
std::vector<uint8_t> Ds64Body(uint64_t dataBytes) {
  // Three 8-byte words and one of 4 give the 28 bytes the tests declare for this chunk; the data
  // size sits at offset 8.
  std::vector<uint8_t> body;
  PutWord(&body, 0, 8);
  PutWord(&body, dataBytes, 8);
  PutWord(&body, 0, 8);
  PutWord(&body, 0, 4);
  return body;
}

// Both size fields are written as given, never worked out from the bodies. No pad byte is added
// either: a chunk of odd size needs it in its Body, as LIST does with size 3 and four bytes.
std::vector<uint8_t> MakeForm(const char* form, uint32_t formSize, const std::vector<TestChunk>& chunks,
                              size_t trailing = 0) {
  std::vector<uint8_t> bytes(form, form + 4);
  PutWord(&bytes, formSize, 4);
  bytes.insert(bytes.end(), {'W', 'A', 'V', 'E'});
  for (const TestChunk& chunk : chunks) {
    bytes.insert(bytes.end(), chunk.Tag, chunk.Tag + 4);
    PutWord(&bytes, chunk.DeclaredSize, 4);
    bytes.insert(bytes.end(), chunk.Body.begin(), chunk.Body.end());
  }
  // The extra bytes are zeros after the last chunk; 7 of them are one short of a chunk header.
  bytes.resize(bytes.size() + trailing);
  return bytes;
}

struct WalkResult {
  int Status;          // of BeginRiffWalk, or of the last NextRiffChunk
  std::string Chunks;  // "tag:size " for each chunk given
  bool Truncated;
};

// Takes its own copy because fmemopen wants a writable pointer, and that buffer has to outlive the
// stream.
WalkResult Walk(std::vector<uint8_t> bytes, int options) {
  FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
  EXPECT_NE(file, nullptr);
  WalkResult result = {0, "", false};
  RiffWalk walk;
  result.Status = BeginRiffWalk(file, static_cast<int64_t>(bytes.size()), options, &walk);
  RiffChunk chunk;
  // A failed start skips the loop and leaves Chunks empty, which the rows with status -1 expect.
  while (result.Status == 0 && NextRiffChunk(&walk, &chunk) == 1)
    result.Chunks += std::string(chunk.Tag, 4) + ":" + std::to_string(chunk.Size) + " ";
  result.Truncated = walk.Truncated;
  fclose(file);
  return result;
}

const std::vector<uint8_t> kEightBytes(8, 0);

struct WalkCase {
  const char* Name;
  std::vector<uint8_t> Bytes;
  int Options;
  int Status;
  std::string Chunks;
  bool Truncated;
};

void ExpectWalks(const std::vector<WalkCase>& cases) {
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.Name);
    WalkResult result = Walk(c.Bytes, c.Options);
    EXPECT_EQ(result.Status, c.Status);
    EXPECT_EQ(result.Chunks, c.Chunks);
    EXPECT_EQ(result.Truncated, c.Truncated);
  }
}

}  // namespace

// The same bytes are walked with and without an option, so a changed answer can come from the
// option alone. In shortForm the form ends at byte 8 + 20 = 28, right after fmt, while the file
// runs to 44.
TEST(RiffChunks, EachOptionKeepsItsCallersAnswer) {
  // A RIFF form stating 4 + 16 bytes, then a chunk past it.
  const std::vector<uint8_t> shortForm =
      MakeForm("RIFF", 20, {{"fmt ", 8, kEightBytes}, {"data", 8, kEightBytes}});
  // Two ds64 chunks, then data sized 0xFFFFFFFF with 6 bytes of body.
  const std::vector<uint8_t> twoDs64 = MakeForm(
      "RF64", 0xffffffff,
      {{"ds64", 28, Ds64Body(4)}, {"ds64", 28, Ds64Body(6)}, {"data", 0xffffffff, {1, 2, 3, 4, 5, 6}}});
  // ds64 says 6 bytes of data; the data chunk says 2 and holds 2 (and then one sized 0xFFFFFFFF).
  const std::vector<uint8_t> sizedData =
      MakeForm("RF64", 0xffffffff, {{"ds64", 28, Ds64Body(6)}, {"data", 2, {1, 2}}});
  const std::vector<uint8_t> twoData =
      MakeForm("RF64", 0xffffffff,
               {{"ds64", 28, Ds64Body(6)}, {"data", 2, {1, 2}}, {"data", 0xffffffff, {1, 2, 3, 4, 5, 6}}});
  // In sizedData the body of data starts at byte 56 and the file ends at 58, so the 6 bytes taken
  // from ds64 overrun it and the walk counts as truncated.
  ExpectWalks({
      {"walk ends at the form's end", shortForm, 0, 0, "fmt :8 ", false},
      {"walk on to the file's end", shortForm, RIFF_WALK_TO_FILE_END, 0, "fmt :8 data:8 ", false},
      {"the last ds64 counts", twoDs64, 0, 0, "ds64:28 ds64:28 data:6 ", false},
      {"the first ds64 counts", twoDs64, RIFF_WALK_FIRST_DS64, 0, "ds64:28 ds64:28 data:4 ", false},
      {"data keeps its own size", sizedData, 0, 0, "ds64:28 data:2 ", false},
      {"the first data takes the ds64 size", sizedData, RIFF_WALK_DS64_FIRST_DATA, 0, "ds64:28 data:6 ",
       true},
      {"data sized 0xFFFFFFFF takes the ds64 size", twoData, 0, 0, "ds64:28 data:2 data:6 ", false},
  });
}

TEST(RiffChunks, SizesArePaddedAndNeverTrustedPastTheFile) {
  // A chunk running past the file is still listed, with Truncated set. In the row with a ds64 size
  // of 1 << 20, the file has 12 + 36 + 8 + 8 = 64 bytes, so the size is cut to 64, still more than
  // the 8 left.
  ExpectWalks({
      {"an odd size is padded", MakeForm("RIFF", 34, {{"LIST", 3, {1, 2, 3, 0}}, {"data", 8, kEightBytes}}),
       0, 0, "LIST:3 data:8 ", false},
      {"a chunk past the file ends the walk", MakeForm("RIFF", 0xffffffff, {{"data", 1000, kEightBytes}}), 0,
       0, "data:1000 ", true},
      {"a form size past the file is the file's", MakeForm("RIFF", 1000, {{"data", 8, kEightBytes}}), 0, 0,
       "data:8 ", false},
      {"bytes too few for a header are no chunk", MakeForm("RIFF", 20, {{"data", 0, {}}}, 7), 0, 0, "data:0 ",
       false},
      {"an RF64 data chunk without ds64 keeps its size",
       MakeForm("RF64", 0, {{"data", 0xffffffff, kEightBytes}}), 0, 0, "data:4294967295 ", true},
      {"a ds64 size past the file is the file's",
       MakeForm("RF64", 0, {{"ds64", 28, Ds64Body(1u << 20)}, {"data", 0xffffffff, kEightBytes}}), 0, 0,
       "ds64:28 data:64 ", true},
      {"not a WAVE form", MakeForm("RIFX", 4, {}), 0, -1, "", false},
      {"shorter than a form header", std::vector<uint8_t>{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V'}, 0,
       -1, "", false},
  });
}
