// libFuzzer target for the loop tool's tag readers: arbitrary bytes as a sound file read for
// its loop tags (container tags and WAVE sample loops), read by every engine's rules and given a
// loop by the export's tag editors, as the texts of one source of tags, and as a Vorbis comment
// list edited and written back.
// Any answer is fine; a crash, a hang, a loop claimed outside the file or a comment list that
// does not read back as written is not.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/regular_file.h"
#include "tools/loop/tags/internal/vorbis_comments.h"
#include "tools/loop/tags/loop_engines.h"
#include "tools/loop/tags/loop_export.h"
#include "tools/loop/tags/loop_tags.h"

namespace {

const uint32_t kSampleRate = 44100;
const int64_t kFrameCount = 1 << 20;

int gInputFile = -1;
char gInputPath[64];
int gCopyFile = -1;

void CheckSources(const LoopTags& tags) {
  if (tags.Count < 0 || tags.Count > LOOP_TAG_SOURCE_LIMIT) abort();
  for (int i = 0; i < tags.Count; i++) {
    const LoopTagSource& source = tags.Sources[i];
    bool usable = source.Problem[0] == '\0';
    if (usable &&
        (source.StartFrame < 0 || source.EndFrame <= source.StartFrame || source.EndFrame > kFrameCount))
      abort();
  }
}

void CheckEngines(void) {
  TagFile file;
  if (ReadTagFile(gInputPath, &file) != 0) abort();
  for (int i = 0; i < kLoopEngineCount; i++) {
    EngineLoop loop;
    ReadEngineLoop(&kLoopEngines[i], &file, kSampleRate, kFrameCount, &loop);
    if (loop.Loops &&
        (loop.StartFrame < 0 || loop.EndFrame <= loop.StartFrame || loop.EndFrame > kFrameCount))
      abort();
  }
}

// The export's editors write a loop into a copy of the file, whatever it holds: the WAVE chunk
// and FLAC block copies and the comment list of Ogg files, all edited here. MP3 tags are
// TagLib's own to write, and far slower to run a fuzzer through.
void CheckExport(void) {
  int64_t bytes = 0;
  FILE* in = OpenRegularFileStream(gInputPath, &bytes);
  if (in == nullptr || ftruncate(gCopyFile, 0) != 0) abort();
  TagContainer container = FindFileContainer(in, bytes);
  LoopTagPlan plan = {{{"LOOPSTART", "1"}, {"LOOPLENGTH", "2"}}, 1, 2};
  char problem[LOOP_EXPORT_PROBLEM_BYTES];
  WaveChunkList chunks;
  if (container == TAG_CONTAINER_WAVE && ListWaveChunks(in, bytes, &chunks) == 0) {
    FILE* out = fdopen(dup(gCopyFile), "wb");
    if (out == nullptr) abort();
    ExportWaveLoop(in, bytes, chunks, out, plan, kSampleRate, problem);
    fclose(out);
  } else if (container == TAG_CONTAINER_FLAC || container == TAG_CONTAINER_OGG_VORBIS ||
             container == TAG_CONTAINER_OGG_OPUS) {
    ExportTaggedLoop(in, bytes, container, gCopyFile, plan, problem);
  }
  fclose(in);
}

// A list that parses writes back to the same bytes.
void CheckCommentList(const uint8_t* data, size_t size) {
  VorbisComments comments;
  if (!ParseVorbisComments(data, size, &comments)) return;
  std::vector<uint8_t> written;
  AppendVorbisComments(comments, &written);
  if (written.size() != size || memcmp(written.data(), data, size) != 0) abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gInputFile = memfd_create("tamsurel-loop-fuzz-input", 0);
  if (gInputFile < 0) abort();
  snprintf(gInputPath, sizeof gInputPath, "/proc/self/fd/%d", gInputFile);
  gCopyFile = memfd_create("tamsurel-loop-fuzz-copy", 0);
  if (gCopyFile < 0) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LoopTags tags = {};
  if (size > 0 && data[0] == 'T') {
    // Texts: the bytes after the 'T' split at zero bytes into start, length and end.
    std::string texts[3];
    int field = 0;
    for (size_t i = 1; i < size && field < 3; i++) {
      if (data[i] == 0) field++;
      else texts[field].push_back(char(data[i]));
    }
    LoopTagTexts given = {texts[0].c_str(), field >= 1 ? texts[1].c_str() : nullptr,
                          field >= 2 ? texts[2].c_str() : nullptr};
    AddLoopTagTexts(&tags, "fuzz", &given, kSampleRate, kFrameCount);
  } else if (size > 0 && data[0] == 'V') {
    CheckCommentList(data + 1, size - 1);
  } else {
    if (ftruncate(gInputFile, 0) != 0 || pwrite(gInputFile, data, size, 0) != ssize_t(size)) abort();
    if (ReadLoopTags(gInputPath, kSampleRate, kFrameCount, &tags) != 0) abort();
    CheckEngines();
    CheckExport();
  }
  CheckSources(tags);
  return 0;
}
