// tamsurel-loop find beside the `ffmpeg -threads 0 -i FILE -f null -` decode of the same file,
// both as whole processes, on all cores and on two (`taskset -c 0,1` on both sides), one after
// the other in each iteration: on music made for the purpose (an intro, a stretch played twice,
// an outro) in Ogg Vorbis, files of 1, 3, 10 and 60 minutes, for how the cost grows with the
// length; on the files named in TAMSUREL_BENCH_MUSIC (paths joined by ':', real music, say);
// and on 40 three-minute tracks given to one find at once. Reports the median times and find's
// over ffmpeg's on all cores and on two, find's peak resident size over the decoded samples
// (whole, and less what the tool holds at start-up before it reads a file; ffmpeg's peak beside
// it), and for the 40 tracks the time over their single-file CPU time shared out on the cores
// (and the peak of the largest of the processes find runs for them); checks that ffmpeg decodes
// each file, that find prints its JSON, and that its best loop in the music made here is the
// period. The files made are kept in TAMSUREL_BENCH_FILES, else in the temporary directory,
// between runs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "spectrum/store/sample_store.h"
#include "tests/loop/find_fixture.h"
#include "tests/support/ffmpeg_tool.h"
#include "tests/support/wave_writer.h"

extern char** environ;

namespace {

struct ProcessRun {
  bool Succeeded;
  double Seconds;
  double CpuSeconds;
  double PeakBytes;
};

// Runs `arguments` as a process with its output in `outPath` (on CPUs 0 and 1 alone where
// `twoCores`): how long it took, its CPU time and its peak resident size. The peak comes from
// the `time` command between (a process spawned from this one would count this one's peak as
// its own), written to a file of its own; taskset runs the program in its own place.
ProcessRun RunProcess(const std::vector<std::string>& arguments, const std::string& outPath,
                      bool twoCores = false) {
  char peakPath[] = "/tmp/tamsurel-bench-peak-XXXXXX";
  int peakFile = mkstemp(peakPath);
  if (peakFile < 0) return {false, 0, 0, 0};
  close(peakFile);
  std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", peakPath};
  if (twoCores) timed.insert(timed.end(), {"taskset", "-c", "0,1"});
  timed.insert(timed.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (const std::string& a : timed) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  ProcessRun run = {false, 0, 0, 0};
  auto started = std::chrono::steady_clock::now();
  pid_t child = -1;
  int status = 0;
  rusage usage = {};
  if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0 &&
      wait4(child, &status, 0, &usage) == child) {
    run.Succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    run.CpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::vector<uint8_t> peak = ReadFileBytes(peakPath);
    run.PeakBytes = double(atoll(std::string(peak.begin(), peak.end()).c_str())) * 1024;
  }
  posix_spawn_file_actions_destroy(&actions);
  unlink(peakPath);
  return run;
}

std::filesystem::path FixtureDirectory() {
  const char* kept = getenv("TAMSUREL_BENCH_FILES");
  std::filesystem::path directory = kept != nullptr && kept[0] != '\0'
                                        ? std::filesystem::path(kept)
                                        : std::filesystem::temp_directory_path() / "tamsurel-bench-find";
  std::filesystem::create_directories(directory);
  return directory;
}

int CountCores() {
  cpu_set_t set;
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// The layout of a track of `minutes`: a tenth of it intro, a twentieth outro, the rest a stretch
// played twice, 44.1 kHz stereo.
SongLayout GetLayout(int minutes) {
  int64_t frames = static_cast<int64_t>(minutes) * 60 * 44100;
  int64_t intro = frames / 10, stretch = (frames - intro - frames / 20) / 2;
  return {44100, 2, intro, stretch, frames - intro - 2 * stretch};
}

// The Ogg Vorbis track of `minutes` made from `seed`, made on the first call.
std::string GetTrack(int minutes, uint32_t seed) {
  std::filesystem::path path =
      FixtureDirectory() / (std::to_string(minutes) + "min-" + std::to_string(seed) + ".ogg");
  if (std::filesystem::exists(path)) return path.string();
  std::string source = path.string() + ".wav";
  std::vector<uint8_t> wave =
      MakeWaveBytes(WAVE_FORMAT_TAG_PCM, 2, 44100, 16, MakeSongPcm16(GetLayout(minutes), seed));
  bool made = WriteFileBytes(source, wave) &&
              RunFfmpeg("-i '" + source + "' -c:a libvorbis -q:a 5 '" + path.string() + ".part.ogg'");
  std::filesystem::remove(source);
  if (made) std::filesystem::rename(path.string() + ".part.ogg", path);
  return made ? path.string() : "";
}

// The decoded size of a file, as the store holds it.
double GetDecodedBytes(const std::string& path) {
  SampleStoreHandle handle = LoadSampleStore(path.c_str());
  const SampleStore* store = GetSampleStore(handle);
  double bytes = store != nullptr ? static_cast<double>(store->FrameCount) * store->BlockSize : 0;
  ReleaseSampleStore(handle);
  return bytes;
}

// The candidates find printed as JSON for each file in turn: for one file its array, for
// several an object a line; a discarded value where the output is no JSON.
std::vector<nlohmann::json> ReadFoundCandidates(const std::string& outPath, int files) {
  std::vector<uint8_t> bytes = ReadFileBytes(outPath);
  std::string out(bytes.begin(), bytes.end());
  if (files == 1) return {nlohmann::json::parse(out, nullptr, false)};
  std::vector<nlohmann::json> found;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
    found.push_back(object.is_object() && object.contains("candidates")
                        ? object["candidates"]
                        : nlohmann::json(nlohmann::json::value_t::discarded));
  }
  return found;
}

// Whether find printed a list of candidates for each of `files` files, and, where `period` is
// not negative, whether each best one is the period, within two frames.
bool FoundPeriods(const std::string& outPath, int64_t period, int files) {
  std::vector<nlohmann::json> found = ReadFoundCandidates(outPath, files);
  if (static_cast<int>(found.size()) != files) return false;
  for (const nlohmann::json& candidates : found) {
    if (!candidates.is_array()) return false;
    if (period < 0) continue;
    if (candidates.empty() || !candidates[0].is_object()) return false;
    const nlohmann::json& best = candidates[0];
    if (!best.contains("start_frame") || !best.contains("end_frame") ||
        !best["start_frame"].is_number_integer() || !best["end_frame"].is_number_integer())
      return false;
    if (std::llabs(best["end_frame"].get<int64_t>() - best["start_frame"].get<int64_t>() - period) > 2)
      return false;
  }
  return true;
}

std::vector<std::string> FindArguments(const std::vector<std::string>& paths) {
  std::vector<std::string> arguments = {TAMSUREL_LOOP_BINARY, "find", "--json"};
  arguments.insert(arguments.end(), paths.begin(), paths.end());
  return arguments;
}

std::vector<std::string> FfmpegArguments(const std::string& path) {
  return {"ffmpeg", "-nostdin", "-v", "error", "-threads", "0", "-i", path, "-f", "null", "-"};
}

double GetMedian(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// find beside ffmpeg on `path`, on all cores and on two; `period` is the loop find must give
// first, or negative where any list of candidates (even none, as for music that never
// repeats) will do. Each iteration's time is find's on all cores.
void MeasureFindBesideDecode(benchmark::State& state, const std::string& path, int64_t period) {
  std::string out = (FixtureDirectory() / "find-out.json").string();
  double decoded = GetDecodedBytes(path), peak = 0, peerPeak = 0;
  std::vector<double> findSeconds, peerSeconds, findTwoSeconds, peerTwoSeconds, findCpu;
  // What the tool holds before it reads any file: its code and libraries.
  ProcessRun startup = RunProcess({TAMSUREL_LOOP_BINARY, "--version"}, "/dev/null");
  for (auto _ : state) {
    ProcessRun peer = RunProcess(FfmpegArguments(path), "/dev/null");
    ProcessRun find = RunProcess(FindArguments({path}), out);
    bool found = FoundPeriods(out, period, 1);
    ProcessRun peerTwo = RunProcess(FfmpegArguments(path), "/dev/null", true);
    ProcessRun findTwo = RunProcess(FindArguments({path}), out, true);
    found = found && FoundPeriods(out, period, 1);
    // A file in which nothing repeats closely enough ends with status 1 and an empty list.
    bool ran =
        find.Seconds > 0 && findTwo.Seconds > 0 && (period < 0 || (find.Succeeded && findTwo.Succeeded));
    if (!peer.Succeeded || !peerTwo.Succeeded || !ran || !found) {
      state.SkipWithError("ffmpeg failed, or find printed no candidates or not the period");
      return;
    }
    state.SetIterationTime(find.Seconds);
    findSeconds.push_back(find.Seconds);
    peerSeconds.push_back(peer.Seconds);
    findTwoSeconds.push_back(findTwo.Seconds);
    peerTwoSeconds.push_back(peerTwo.Seconds);
    findCpu.push_back(find.CpuSeconds);
    peak = std::max(peak, find.PeakBytes);
    peerPeak = std::max(peerPeak, peer.PeakBytes);
  }
  state.counters["find_s"] = GetMedian(findSeconds);
  state.counters["ffmpeg_s"] = GetMedian(peerSeconds);
  state.counters["find_over_ffmpeg"] = GetMedian(findSeconds) / GetMedian(peerSeconds);
  state.counters["find_2cores_s"] = GetMedian(findTwoSeconds);
  state.counters["ffmpeg_2cores_s"] = GetMedian(peerTwoSeconds);
  state.counters["find_over_ffmpeg_2cores"] = GetMedian(findTwoSeconds) / GetMedian(peerTwoSeconds);
  state.counters["find_cpu_s"] = GetMedian(findCpu);
  state.counters["decoded_mb"] = decoded / 1e6;
  state.counters["peak_mb"] = peak / 1e6;
  state.counters["ffmpeg_peak_mb"] = peerPeak / 1e6;
  state.counters["startup_mb"] = startup.PeakBytes / 1e6;
  state.counters["peak_over_decoded"] = peak / decoded;
  state.counters["above_startup_over_decoded"] = (peak - startup.PeakBytes) / decoded;
}

void BM_FindBesideDecode(benchmark::State& state, int minutes) {
  std::string path = GetTrack(minutes, 1);
  if (path.empty()) {
    state.SkipWithError("ffmpeg could not make the track");
    return;
  }
  MeasureFindBesideDecode(state, path, GetLayout(minutes).StretchFrames);
}

// A benchmark for each file TAMSUREL_BENCH_MUSIC names, named after the file.
int RegisterGivenMusic() {
  const char* given = getenv("TAMSUREL_BENCH_MUSIC");
  std::istringstream paths(given != nullptr ? given : "");
  std::string path;
  while (std::getline(paths, path, ':')) {
    if (path.empty()) continue;
    std::string name = "BM_FindBesideDecode/" + std::filesystem::path(path).filename().string();
    benchmark::RegisterBenchmark(
        name.c_str(), [path](benchmark::State& state) { MeasureFindBesideDecode(state, path, -1); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
  }
  return 0;
}

[[maybe_unused]] const int kGivenMusic = RegisterGivenMusic();

void BM_FindFolder(benchmark::State& state) {
  enum { TRACKS = 40 };
  std::vector<std::string> paths(TRACKS);
  std::vector<std::thread> makers;
  for (int i = 0; i < TRACKS; i++)
    makers.emplace_back(
        [&paths, i] { paths[static_cast<size_t>(i)] = GetTrack(3, static_cast<uint32_t>(100 + i)); });
  for (std::thread& maker : makers) maker.join();
  for (const std::string& path : paths)
    if (path.empty()) {
      state.SkipWithError("ffmpeg could not make the tracks");
      return;
    }
  std::string out = (FixtureDirectory() / "find-folder.json").string();
  // Each track alone, once: the CPU time the folder's run shares out.
  double singleCpu = 0;
  for (const std::string& path : paths)
    singleCpu += RunProcess(FindArguments({path}), "/dev/null").CpuSeconds;
  int cores = CountCores();
  double folderSeconds = 0, peerSeconds = 0, peak = 0;
  for (auto _ : state) {
    auto started = std::chrono::steady_clock::now();
    // The peer decodes the folder with one ffmpeg a core, as a shell loop would.
    std::vector<std::thread> decoders;
    std::atomic<int> next{0}, failed{0};
    for (int c = 0; c < cores; c++)
      decoders.emplace_back([&] {
        for (int i = next++; i < TRACKS; i = next++)
          if (!RunProcess(FfmpegArguments(paths[static_cast<size_t>(i)]), "/dev/null").Succeeded) failed++;
      });
    for (std::thread& decoder : decoders) decoder.join();
    double peer = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ProcessRun find = RunProcess(FindArguments(paths), out);
    if (failed > 0 || !find.Succeeded || !FoundPeriods(out, GetLayout(3).StretchFrames, TRACKS)) {
      state.SkipWithError("ffmpeg failed, or find did not find every period");
      return;
    }
    state.SetIterationTime(find.Seconds);
    folderSeconds += find.Seconds;
    peerSeconds += peer;
    peak = std::max(peak, find.PeakBytes);
  }
  double n = static_cast<double>(state.iterations());
  state.counters["find_s"] = folderSeconds / n;
  state.counters["ffmpeg_per_core_s"] = peerSeconds / n;
  state.counters["single_cpu_s"] = singleCpu;
  state.counters["cores"] = cores;
  state.counters["over_shared_cpu"] = folderSeconds / n / (singleCpu / cores);
  state.counters["largest_process_mb"] = peak / 1e6;
}

BENCHMARK_CAPTURE(BM_FindBesideDecode, one_minute, 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_FindBesideDecode, three_minutes, 3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_FindBesideDecode, ten_minutes, 10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_FindBesideDecode, sixty_minutes, 60)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_FindFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
