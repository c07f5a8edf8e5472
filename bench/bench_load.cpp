// Speed and peak memory of loading a 3-minute 44.1 kHz stereo file into a store, as WAV,
// Ogg Vorbis, Ogg Opus, MP3 and FLAC, each beside the `ffmpeg` command decoding the same
// file to raw 16-bit PCM, and the WAV load beside reading the file's bytes into memory.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "spectrum/store/sample_store.h"
#include "support/ffmpeg_tool.h"

namespace {

// Pink noise, independent per channel: about as hard to code as dense music.
const char* kSourceInput =
    "-f lavfi -i anoisesrc=d=180:c=pink:r=44100:a=0.25:seed=7 "
    "-f lavfi -i anoisesrc=d=180:c=pink:r=44100:a=0.25:seed=11 -filter_complex amerge=inputs=2";

struct BenchFormat {
  const char* FileName;
  const char* EncodeOptions;
};

const BenchFormat kFormats[] = {
    {"three-minutes.wav", "-c:a pcm_s16le"},
    {"three-minutes.ogg", "-c:a libvorbis -q:a 5"},
    {"three-minutes.opus", "-c:a libopus -b:a 128k"},
    {"three-minutes.mp3", "-c:a libmp3lame -b:a 192k"},
    {"three-minutes.flac", "-c:a flac"},
};

std::filesystem::path BenchDirectory() {
  return std::filesystem::temp_directory_path() / ("tamsurel-bench-load-" + std::to_string(getpid()));
}

void RemoveBenchFiles() {
  std::error_code ignored;
  std::filesystem::remove_all(BenchDirectory(), ignored);
}

// Encodes every format once, on first use: the path of `format`, or "" when ffmpeg failed.
std::string BenchFile(int format) {
  static bool made = false, ok = true;
  if (!made) {
    made = true;
    std::filesystem::create_directories(BenchDirectory());
    atexit(RemoveBenchFiles);
    for (const BenchFormat& f : kFormats)
      ok = ok && RunFfmpeg(std::string(kSourceInput) + " " + f.EncodeOptions + " '" +
                           (BenchDirectory() / f.FileName).string() + "'");
  }
  return ok ? (BenchDirectory() / kFormats[format].FileName).string() : "";
}

long StatusKilobytes(const char* field) {
  FILE* status = fopen("/proc/self/status", "r");
  char line[256];
  long kilobytes = -1;
  size_t fieldLength = strlen(field);
  while (status != nullptr && fgets(line, sizeof line, status) != nullptr)
    if (strncmp(line, field, fieldLength) == 0) kilobytes = atol(line + fieldLength);
  if (status != nullptr) fclose(status);
  return kilobytes;
}

// Loads `path` in a child process, once to touch the decoder's code and tables, then again
// with the heap trimmed and the peak resident size reset: the peak the second load adds,
// over the store's own byte count.
double MeasurePeakOverStore(const std::string& path) {
  int report[2];
  if (pipe(report) != 0) return -1;
  pid_t child = fork();
  if (child == 0) {
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    ReleaseSampleStore(LoadSampleStore(path.c_str()));
    malloc_trim(0);
    FILE* clear = fopen("/proc/self/clear_refs", "w");
    if (clear != nullptr) {
      fputs("5", clear);
      fclose(clear);
    }
    long before = StatusKilobytes("VmRSS:");
    SampleStoreHandle handle = LoadSampleStore(path.c_str());
    long peak = StatusKilobytes("VmHWM:");
    const SampleStore* store = GetSampleStore(handle);
    double ratio =
        store == nullptr ? -1 : double(peak - before) * 1024 / double(store->FrameCount * store->BlockSize);
    ssize_t written = write(report[1], &ratio, sizeof ratio);
    _exit(written == sizeof ratio ? 0 : 1);
  }
  close(report[1]);
  double ratio = -1;
  if (read(report[0], &ratio, sizeof ratio) != sizeof ratio) ratio = -1;
  close(report[0]);
  waitpid(child, nullptr, 0);
  return ratio;
}

void BM_LoadSampleStore(benchmark::State& state, int format) {
  std::string path = BenchFile(format);
  int64_t bytes = 0;
  for (auto _ : state) {
    SampleStoreHandle handle = LoadSampleStore(path.c_str());
    const SampleStore* store = GetSampleStore(handle);
    if (store == nullptr) {
      state.SkipWithError("the file did not load");
      break;
    }
    bytes = store->FrameCount * store->BlockSize;
    ReleaseSampleStore(handle);
  }
  state.counters["StoreMB"] = double(bytes) / 1e6;
  state.counters["PeakOverStore"] = MeasurePeakOverStore(path);
}

void BM_FfmpegCommandToS16(benchmark::State& state, int format) {
  std::string path = BenchFile(format);
  std::string command =
      "ffmpeg -hide_banner -loglevel error -nostdin -i '" + path + "' -f s16le - >/dev/null";
  for (auto _ : state)
    if (system(command.c_str()) != 0) {
      state.SkipWithError("ffmpeg failed");
      break;
    }
}

// Reads the WAV file's bytes into one buffer: the floor for loading it.
void BM_ReadWaveFileBytes(benchmark::State& state) {
  std::string path = BenchFile(0);
  for (auto _ : state) {
    FILE* file = fopen(path.c_str(), "rb");
    size_t size = std::filesystem::file_size(path);
    char* bytes = static_cast<char*>(malloc(size));
    if (file == nullptr || bytes == nullptr || fread(bytes, 1, size, file) != size)
      state.SkipWithError("read failed");
    benchmark::DoNotOptimize(bytes);
    free(bytes);
    if (file != nullptr) fclose(file);
  }
}

// Each format's load stands next to the ffmpeg command on the same file.
int RegisterLoadBenchmarks() {
  benchmark::RegisterBenchmark("ReadWaveFileBytes", BM_ReadWaveFileBytes)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  for (int format = 0; format < int(sizeof kFormats / sizeof kFormats[0]); format++) {
    std::string name = kFormats[format].FileName;
    benchmark::RegisterBenchmark(("LoadSampleStore/" + name).c_str(), BM_LoadSampleStore, format)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(2.0);
    benchmark::RegisterBenchmark(("FfmpegCommandToS16/" + name).c_str(), BM_FfmpegCommandToS16, format)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(2.0);
  }
  return 0;
}

const int kLoadBenchmarksRegistered = RegisterLoadBenchmarks();

}  // namespace
