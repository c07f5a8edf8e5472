// Speed, CPU and peak memory of loading 10- and 60-minute 44.1 kHz stereo files into a store,
// as WAV, Ogg Vorbis, Ogg Opus, MP3, FLAC and AAC, each beside two peers on the same file: an
// in-process libavcodec decode (checked to give the store's frames) and the `ffmpeg -threads
// 0` command; for the 60-minute files, the drop-to-start-prompt time of the player and how
// soon a load stops once cancelled, as a close during it cancels it.
// TAMSUREL_BENCH_FILES names a directory that keeps the encoded files between runs.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

#include "app/internal/dropped_file.h"
#include "app/internal/globals.h"
#include "bench_files.h"
#include "libavcodec_peer.h"
#include "media/media.h"
#include "media/script/script.h"
#include "spectrum/store/sample_store.h"
#include "tests/support/ffmpeg_tool.h"

namespace {

struct BenchFormat {
  const char* Extension;
  const char* EncodeOptions;
  bool SameDecoder;  // the store's decoder is libavcodec's own, so the peer's bytes must match
};

const BenchFormat kFormats[] = {
    {"wav", "-c:a pcm_s16le", true},
    {"ogg", "-c:a libvorbis -q:a 5", false},
    {"opus", "-c:a libopus -b:a 128k", false},
    {"mp3", "-c:a libmp3lame -b:a 192k", true},
    {"flac", "-c:a flac", true},
    {"m4a", "-c:a aac -b:a 160k", true},
};
const int kMinutes[] = {10, 60};

// Pink noise, independent per channel: about as hard to code as dense music. Every format
// of one length is encoded from the same WAV, made first.
std::string BenchFile(int format, int minutes) {
  std::filesystem::path path =
      BenchDirectory() / (std::to_string(minutes) + "min." + kFormats[format].Extension);
  std::filesystem::path source = BenchDirectory() / (std::to_string(minutes) + "min.wav");
  std::string seconds = std::to_string(minutes * 60);
  if (!std::filesystem::exists(source) &&
      !RunFfmpeg("-f lavfi -i anoisesrc=d=" + seconds +
                 ":c=pink:r=44100:a=0.25:seed=7 -f lavfi -i anoisesrc=d=" + seconds +
                 ":c=pink:r=44100:a=0.25:seed=11 -filter_complex amerge=inputs=2 -c:a pcm_s16le '" +
                 source.string() + "'"))
    return "";
  if (!std::filesystem::exists(path) &&
      !RunFfmpeg("-i '" + source.string() + "' " + kFormats[format].EncodeOptions + " '" + path.string() +
                 "'"))
    return "";
  return path.string();
}

double ProcessCpuSeconds() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double ChildrenCpuSeconds() {
  rusage usage;
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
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
  // A block still being freed on its own thread would stay counted as pending in the child,
  // which has no such thread, and its load would wait for it for ever.
  WaitForSampleBlockFrees();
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
    double ratio = store == nullptr ? -1
                                    : static_cast<double>(peak - before) * 1024 /
                                          static_cast<double>(store->FrameCount * store->BlockSize);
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

void BM_LoadSampleStore(benchmark::State& state, int format, int minutes) {
  std::string path = BenchFile(format, minutes);
  int64_t bytes = 0;
  double cpu = ProcessCpuSeconds();
  for (auto _ : state) {
    SampleStoreHandle handle = LoadSampleStore(path.c_str());
    const SampleStore* store = GetSampleStore(handle);
    if (store == nullptr) {
      state.SkipWithError("the file did not load");
      return;
    }
    bytes = store->FrameCount * store->BlockSize;
    ReleaseSampleStore(handle);
  }
  state.counters["CpuSeconds"] =
      benchmark::Counter(ProcessCpuSeconds() - cpu, benchmark::Counter::kAvgIterations);
  state.counters["StoreMB"] = static_cast<double>(bytes) / 1e6;
  state.counters["PeakOverStore"] = MeasurePeakOverStore(path);
}

// The same file decoded in this process by libavcodec; afterwards its frames are set against
// the store's: the same count, and the same bytes where the store comes from libavcodec too.
void BM_LibavcodecInProcess(benchmark::State& state, int format, int minutes) {
  std::string path = BenchFile(format, minutes);
  PeerDecode decoded = {};
  double cpu = ProcessCpuSeconds();
  for (auto _ : state) {
    decoded = DecodeWithLibavcodec(path);
    if (!decoded.Ok) {
      state.SkipWithError("libavcodec failed");
      return;
    }
  }
  state.counters["CpuSeconds"] =
      benchmark::Counter(ProcessCpuSeconds() - cpu, benchmark::Counter::kAvgIterations);
  SampleStoreHandle handle = LoadSampleStore(path.c_str());
  const SampleStore* store = GetSampleStore(handle);
  int64_t storeBytes = store != nullptr ? store->FrameCount * store->BlockSize : -1;
  bool sameCount = storeBytes == static_cast<int64_t>(decoded.Bytes.size());
  bool sameBytes = sameCount && memcmp(store->Samples, decoded.Bytes.data(), decoded.Bytes.size()) == 0;
  ReleaseSampleStore(handle);
  state.counters["SameFrameCount"] = sameCount;
  state.counters["SameBytes"] = sameBytes;
  if (!sameCount || (kFormats[format].SameDecoder && !sameBytes))
    state.SkipWithError("the store's frames differ from libavcodec's");
}

void BM_FfmpegCommandThreads0(benchmark::State& state, int format, int minutes) {
  std::string path = BenchFile(format, minutes);
  std::string command =
      "ffmpeg -hide_banner -loglevel error -nostdin -threads 0 -i '" + path + "' -f s16le - >/dev/null";
  double cpu = ChildrenCpuSeconds();
  for (auto _ : state)
    if (system(command.c_str()) != 0) {
      state.SkipWithError("ffmpeg failed");
      return;
    }
  state.counters["CpuSeconds"] =
      benchmark::Counter(ChildrenCpuSeconds() - cpu, benchmark::Counter::kAvgIterations);
}

// The player from a dropped path to the start prompt: the load, with the window pumped, and
// the playable sound made from the store.
void BM_DropToStartPrompt(benchmark::State& state, int format, int minutes) {
  std::string path = BenchFile(format, minutes);
  for (auto _ : state) {
    state.PauseTiming();
    ResetScript();
    SetAcceptDroppedFiles(1);
    ScheduleDroppedPath(0, path.c_str());
    if (InitMediaKit() != 0 || PumpMessages() != 0) {
      state.SkipWithError("the scripted kit did not start");
      return;
    }
    state.ResumeTiming();
    LoadDroppedFile(0);
    state.PauseTiming();
    bool made = CurrentSound >= 0;
    ReleaseSampleStore(CurrentStore);
    ReleaseSound(CurrentSound);
    EndMediaKit();
    state.ResumeTiming();
    if (!made) {
      state.SkipWithError("no sound was made");
      return;
    }
  }
}

// A load cancelled once a fifth of it is decoded: the time from the request to its return.
void BM_CancelLoad(benchmark::State& state, int format, int minutes) {
  std::string path = BenchFile(format, minutes);
  for (auto _ : state) {
    SampleStoreLoadWatch watch{};
    std::atomic<bool> ended{false};
    SampleStoreHandle handle = -1;
    std::thread load([&] {
      handle = LoadSampleStoreWatched(path.c_str(), &watch);
      ended.store(true);
    });
    while (!ended.load() && GetSampleStoreLoadPercent(&watch) < 20)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    bool endedFirst = ended.load();
    auto cancelled = std::chrono::steady_clock::now();
    watch.Cancelled.store(1);
    load.join();
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - cancelled).count());
    if (handle >= 0) ReleaseSampleStore(handle);
    if (endedFirst || handle >= 0) {
      state.SkipWithError("the load ended before it was cancelled");
      return;
    }
  }
}

// Each format's load stands next to its peers on the same file.
int RegisterLoadBenchmarks() {
  for (int minutes : kMinutes)
    for (int format = 0; format < static_cast<int>(sizeof kFormats / sizeof kFormats[0]); format++) {
      std::string name = std::to_string(minutes) + "min." + kFormats[format].Extension;
      benchmark::RegisterBenchmark(("LoadSampleStore/" + name).c_str(), BM_LoadSampleStore, format, minutes)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->MinTime(2.0);
      benchmark::RegisterBenchmark(("LibavcodecInProcess/" + name).c_str(), BM_LibavcodecInProcess, format,
                                   minutes)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->MinTime(2.0);
      benchmark::RegisterBenchmark(("FfmpegCommandThreads0/" + name).c_str(), BM_FfmpegCommandThreads0,
                                   format, minutes)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->MinTime(2.0);
      if (minutes != 60) continue;
      benchmark::RegisterBenchmark(("DropToStartPrompt/" + name).c_str(), BM_DropToStartPrompt, format,
                                   minutes)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->MinTime(2.0);
      benchmark::RegisterBenchmark(("CancelLoad/" + name).c_str(), BM_CancelLoad, format, minutes)
          ->Unit(benchmark::kMillisecond)
          ->UseManualTime()
          ->Iterations(5);
    }
  return 0;
}

const int kLoadBenchmarksRegistered = RegisterLoadBenchmarks();

}  // namespace
