// How loading grows with a file's tag block: ten seconds of FLAC, MP3, Ogg Vorbis and Ogg Opus
// carrying 0, 1,000, 10,000 and 100,000 tags of distinct names (comments; for MP3, TXXX frames
// of an ID3v2 tag before the audio), each loaded into a store as the player loads it. The
// time per thousand tags beyond the untagged file's time holds steady where the growth is
// linear. Each tagged file's store is checked to hold the untagged file's samples.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_files.h"
#include "spectrum/store/sample_store.h"
#include "tests/support/ffmpeg_tool.h"
#include "tests/support/tag_block_writer.h"
#include "tests/support/wave_writer.h"

namespace {

enum { FLAC_FORMAT, MP3_FORMAT, VORBIS_FORMAT, OPUS_FORMAT, FORMAT_COUNT };

struct TaggedFormat {
  const char* Name;
  const char* EncodeOptions;
};

const TaggedFormat kTaggedFormats[FORMAT_COUNT] = {
    {"flac", "-c:a flac"},
    {"mp3", "-c:a libmp3lame -b:a 192k"},
    {"ogg", "-c:a libvorbis -q:a 5"},
    {"opus", "-c:a libopus -b:a 128k"},
};
const int kTagCounts[] = {0, 1000, 10000, 100000};

// The format's file with `tags` tags added to what the `ffmpeg` command wrote: its path, or
// empty when it could not be made.
std::string TaggedFile(int format, int tags) {
  const TaggedFormat& f = kTaggedFormats[format];
  std::filesystem::path plain = BenchDirectory() / (std::string("tags-none.") + f.Name);
  std::filesystem::path path = BenchDirectory() / ("tags-" + std::to_string(tags) + "." + f.Name);
  if (!std::filesystem::exists(plain) &&
      !RunFfmpeg("-f lavfi -i anoisesrc=d=10:c=pink:r=44100:a=0.25:seed=7 -ac 2 " +
                 std::string(f.EncodeOptions) + (format == MP3_FORMAT ? " -id3v2_version 0 '" : " '") +
                 plain.string() + "'"))
    return "";
  if (std::filesystem::exists(path)) return path.string();
  std::vector<uint8_t> bytes = ReadFileBytes(plain.string());
  if (format == FLAC_FORMAT) bytes = AddFlacTagBlocks(bytes, tags, false);
  if (format == MP3_FORMAT) bytes = AddId3Tag(bytes, tags, 3, 0);
  if (format == VORBIS_FORMAT || format == OPUS_FORMAT) bytes = AddOggComments(bytes, tags);
  return !bytes.empty() && WriteFileBytes(path.string(), bytes) ? path.string() : "";
}

// The store's samples of `path`, empty when it does not load.
std::vector<uint8_t> StoreBytes(const std::string& path) {
  SampleStoreHandle handle = LoadSampleStore(path.c_str());
  const SampleStore* store = GetSampleStore(handle);
  std::vector<uint8_t> bytes;
  if (store != nullptr) bytes.assign(store->Samples, store->Samples + store->FrameCount * store->BlockSize);
  ReleaseSampleStore(handle);
  return bytes;
}

void BM_LoadTaggedFile(benchmark::State& state, int format, int tags) {
  std::string path = TaggedFile(format, tags);
  std::vector<uint8_t> samples = path.empty() ? std::vector<uint8_t>() : StoreBytes(path);
  if (samples.empty() || samples != StoreBytes(TaggedFile(format, 0))) {
    state.SkipWithError("the tagged file did not load to the untagged file's samples");
    return;
  }
  for (auto _ : state) {
    SampleStoreHandle handle = LoadSampleStore(path.c_str());
    if (handle < 0) {
      state.SkipWithError("the file did not load");
      return;
    }
    ReleaseSampleStore(handle);
  }
  state.counters["Tags"] = tags;
  state.counters["TagMB"] = static_cast<double>(std::filesystem::file_size(path) -
                                                std::filesystem::file_size(TaggedFile(format, 0))) /
                            1e6;
}

int RegisterTagBlockBenchmarks() {
  for (int format = 0; format < FORMAT_COUNT; format++)
    for (int tags : kTagCounts)
      benchmark::RegisterBenchmark(
          ("LoadTaggedFile/" + std::string(kTaggedFormats[format].Name) + "/" + std::to_string(tags)).c_str(),
          BM_LoadTaggedFile, format, tags)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->MinTime(1.0);
  return 0;
}

const int kTagBlockBenchmarksRegistered = RegisterTagBlockBenchmarks();

}  // namespace
