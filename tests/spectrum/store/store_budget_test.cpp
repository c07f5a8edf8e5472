// The memory a load may hold: files whose samples do not fit are refused by what their header
// or stream length says, or stopped as they grow when the length is not known; files that fit
// load, on fewer threads where the room is short. The bound the loader reads is set here; the
// system's own is read from /proc, the cgroup files and the process's limits.
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/memory_room.h"
#include "spectrum/store/testing/testing.h"
#include "tests/spectrum/store/store_fixtures.h"
#include "tests/support/ffmpeg_tool.h"
#include "tests/support/resource_limit.h"

namespace {

constexpr int64_t kMiB = static_cast<int64_t>(1) << 20;

MemoryRoom gTestBound = {};

MemoryRoom GetTestBound(void) { return gTestBound; }

// A bound that leaves `samples` bytes for the samples, beside what the load itself counts, by
// resident memory alone or by address space alone.
MemoryRoom ResidentRoom(int64_t samples) { return {INT64_MAX, samples + kLoadCosts.Resident}; }
MemoryRoom AddressRoom(int64_t samples) { return {samples + kLoadCosts.AddressSpace, INT64_MAX}; }

// The threads a decode of `samples` bytes is given under `bound`.
int CountThreadsUnder(MemoryRoom bound, int64_t samples) {
  gTestBound = bound;
  BeginLoadBudget();
  return CountLoadThreads(samples);
}

// Points the loader at a bound of the test's choosing for as long as the test runs.
class StoreBudget : public ::testing::Test {
 protected:
  void SetUp() override { GetStoreTestHooks()->MemoryBound = GetTestBound; }
  void TearDown() override { GetStoreTestHooks()->MemoryBound = ReadMemoryRoom; }

  // Loads `path` under `bound`: the handle, with the reason the load gives for failing
  // (empty when it made a store). The loader itself writes nothing on stderr.
  SampleStoreHandle LoadUnder(MemoryRoom bound, const std::string& path, std::string* said) {
    gTestBound = bound;
    testing::internal::CaptureStderr();
    SampleStoreHandle handle = LoadSampleStore(path.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    *said = GetLastLoadFailure() == STORE_LOAD_OK ? "" : GetLastLoadFailureText();
    if (handle < 0) {
      EXPECT_EQ(GetLastLoadFailure(), STORE_LOAD_OUT_OF_MEMORY);
    }
    return handle;
  }
};

// A WAVE header promising 3 GiB of data in a sparse file: reading before refusing would
// allocate and read all of it. Either kind of room refuses it, with the same figures.
TEST_F(StoreBudget, WaveIsRefusedByItsHeader) {
  struct WaveCase {
    uint16_t FormatTag;
    uint16_t Bits;
    const char* Needed;  // the store, which the sound shares
  };
  const WaveCase cases[] = {{WAVE_FORMAT_TAG_PCM, 16, "need 3.0 GiB"},
                            {WAVE_FORMAT_TAG_FLOAT, 32, "need 1.5 GiB"}};
  const int64_t dataBytes = static_cast<int64_t>(3) << 30;
  for (const WaveCase& c : cases) {
    for (MemoryRoom bound : {ResidentRoom(64 * kMiB), AddressRoom(64 * kMiB)}) {
      SCOPED_TRACE(std::to_string(c.FormatTag) +
                   (bound.Resident == INT64_MAX ? " by address space" : " resident"));
      uint16_t block = static_cast<uint16_t>(2 * c.Bits / 8);
      std::vector<uint8_t> header = MakeWaveForm(
          "RIFF", {MakeChunk("fmt ", MakeFormatBody(c.FormatTag, 2, 44100, block, c.Bits, false)),
                   MakeChunk("data", {}, dataBytes)});
      std::string path = StoreFixturePath("promised.wav");
      ASSERT_TRUE(WriteFileBytes(path, header));
      std::filesystem::resize_file(path, header.size() + static_cast<uint64_t>(dataBytes));
      std::string said;
      EXPECT_EQ(LoadUnder(bound, path, &said), -1);
      EXPECT_EQ(said, std::string("its samples ") + c.Needed + " of memory, and 64.0 MiB is available");
      std::filesystem::remove(path);
    }
  }
}

// Two seconds of stereo at 44.1 or 48 kHz: about 0.7 MiB of samples in the store, which the
// sound shares. With a stated length the file is refused before it decodes; without
// one, decoding stops once the store passes its share of the bound.
TEST_F(StoreBudget, CodecsAreRefusedByLengthOrStoppedAsTheyGrow) {
  struct CodecCase {
    const char* FileName;
    const char* Options;
    bool LengthKnown;
  };
  const CodecCase cases[] = {
      {"long.flac", "-c:a flac", true},
      {"long.opus", "-c:a libopus -b:a 64k", true},
      {"long.ogg", "-c:a libvorbis -q:a 2", true},
      {"long.aac", "-c:a aac -b:a 96k -f adts", false},
      {"long.mp3", "-c:a libmp3lame -b:a 128k -write_xing 0", false},
  };
  for (const CodecCase& c : cases) {
    SCOPED_TRACE(c.FileName);
    std::string path = StoreFixturePath(c.FileName);
    ASSERT_TRUE(RunFfmpeg("-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 -ac 2 " +
                          std::string(c.Options) + " '" + path + "'"));
    std::string said;
    EXPECT_EQ(LoadUnder(ResidentRoom(256 << 10), path, &said), -1);
    std::string opening = "its samples need ";
    ASSERT_EQ(said.rfind(opening, 0), 0u) << said;
    EXPECT_EQ(said.compare(opening.size(), 10, "more than ") == 0, !c.LengthKnown) << said;
    EXPECT_NE(said.find(" of memory, and 0.2 MiB is available"), std::string::npos) << said;

    SampleStoreHandle fits = LoadUnder(ResidentRoom(8 * kMiB), path, &said);
    EXPECT_GE(fits, 0);
    EXPECT_EQ(said, "");
    const SampleStore* store = GetSampleStore(fits);
    ASSERT_NE(store, nullptr);
    EXPECT_GT(store->FrameCount, 44100 * 19 / 10);
    ReleaseSampleStore(fits);
  }
}

// A decode runs on as many threads as the room beside its samples holds, each further one
// counted with its stack and arena (address space) and its decoder (resident), down to one
// thread, which is never refused for the others.
TEST_F(StoreBudget, ThreadsFollowTheRoomBesideTheSamples) {
  ScopedStoreTuning tuning;
  GetStoreConfig()->DecoderThreads = 4;
  const int64_t samples = 100 * kMiB;
  const int64_t thread = GetThreadAddressSpace(), resident = kLoadCosts.ThreadResident;
  struct RoomCase {
    const char* Name;
    MemoryRoom Bound;
    int Threads;
  };
  const RoomCase cases[] = {
      {"unbounded", {INT64_MAX, INT64_MAX}, 4},
      {"resident room for two more", ResidentRoom(samples + resident * 5 / 2), 3},
      {"address room for one more", AddressRoom(samples + thread * 3 / 2), 2},
      {"address room for none more", AddressRoom(samples + thread / 2), 1},
      {"resident room for none more", ResidentRoom(samples + resident - 1), 1},
      {"resident room for the samples alone", ResidentRoom(samples), 1},
      {"no room even for the samples", ResidentRoom(samples / 2), 1},
      {"room for ten more, but four threads configured", AddressRoom(samples + thread * 10), 4},
  };
  for (const RoomCase& c : cases) EXPECT_EQ(CountThreadsUnder(c.Bound, samples), c.Threads) << c.Name;
}

// However the room grows, by either kind of memory, with the other kind short, ample or
// unbounded, a decode never gets fewer threads than it had with less.
TEST_F(StoreBudget, MoreRoomNeverGivesFewerThreads) {
  ScopedStoreTuning tuning;
  GetStoreConfig()->DecoderThreads = 8;
  const int64_t samples = 100 * kMiB;
  for (bool byAddress : {true, false}) {
    const int64_t step = (byAddress ? GetThreadAddressSpace() : kLoadCosts.ThreadResident) / 3;
    const int64_t otherThree = 3 * (byAddress ? kLoadCosts.ThreadResident : GetThreadAddressSpace());
    for (int64_t other : {static_cast<int64_t>(0), otherThree, INT64_MAX / 2}) {
      int before = 1;
      for (int64_t extra = 0; extra <= 36 * step; extra += step) {
        MemoryRoom bound = {kLoadCosts.AddressSpace + samples + (byAddress ? extra : other),
                            kLoadCosts.Resident + samples + (byAddress ? other : extra)};
        int threads = CountThreadsUnder(bound, samples);
        EXPECT_GE(threads, before) << (byAddress ? "address " : "resident ") << extra << ", other " << other;
        EXPECT_LE(threads, 8);
        before = threads;
      }
    }
  }
}

// A long stream loads alike on every thread count the room gives it: the same bytes, split
// into segments only where there is more than one thread.
TEST_F(StoreBudget, TheBytesAreTheSameOnEveryThreadCount) {
  std::string path = StoreFixturePath("threads.opus");
  ASSERT_TRUE(
      RunFfmpeg("-f lavfi -i anoisesrc=d=12:c=pink:r=48000:a=0.3:seed=3 -ac 2 -c:a libopus '" + path + "'"));
  ScopedStoreTuning tuning;
  GetStoreConfig()->DecoderThreads = 4;
  GetStoreTestHooks()->SegmentMinFrames = 48000;
  const int64_t samples = static_cast<int64_t>(12) * 48000 * 4;
  std::vector<uint8_t> oneThread;
  for (int more = 0; more < 4; more++) {
    SCOPED_TRACE(std::to_string(more) + " more threads");
    // The buffer holds the promised length exactly: finding the stream's end needs no more.
    MemoryRoom bound = ResidentRoom(samples + kLoadCosts.ThreadResident * more);
    ASSERT_EQ(CountThreadsUnder(bound, samples), 1 + more);
    std::string said;
    GetStoreCounters()->SegmentCount = 0;
    SampleStoreHandle handle = LoadUnder(bound, path, &said);
    ASSERT_GE(handle, 0) << said;
    EXPECT_EQ(GetStoreCounters()->SegmentCount > 1, more > 0);
    std::vector<uint8_t> bytes = StoreSampleBytes(GetSampleStore(handle));
    EXPECT_EQ(int64_t(bytes.size()), samples);
    if (oneThread.empty()) oneThread = bytes;
    EXPECT_TRUE(bytes == oneThread);
    ReleaseSampleStore(handle);
  }
}

int gBoundReads = 0;

MemoryRoom CountBoundRead(void) {
  gBoundReads++;
  return {INT64_MAX, INT64_MAX};
}

// Mapping FFmpeg's libraries takes a good part of a tight address space: a file that needs
// them reads the bound again once they are open; one the WAVE reader takes reads it once.
TEST(StoreMemoryBound, IsReadAgainOnceFfmpegIsOpen) {
  ScopedStoreTuning tuning;
  GetStoreTestHooks()->MemoryBound = CountBoundRead;
  std::string mp3 = StoreFixturePath("bound.mp3");
  ASSERT_TRUE(RunFfmpeg("-f lavfi -i sine=d=1 -c:a libmp3lame '" + mp3 + "'"));
  std::string wav = StoreFixturePath("bound.wav");
  ASSERT_TRUE(
      WriteFileBytes(wav, MakeWaveBytes(WAVE_FORMAT_TAG_PCM, 1, 8000, 16, std::vector<uint8_t>(800))));
  for (const auto& [path, reads] : {std::pair<std::string, int>{wav, 1}, {mp3, 2}}) {
    SCOPED_TRACE(path);
    gBoundReads = 0;
    SampleStoreHandle handle = LoadSampleStore(path.c_str());
    EXPECT_GE(handle, 0);
    EXPECT_EQ(gBoundReads, reads);
    ReleaseSampleStore(handle);
  }
}

// Sets `resource` to leave `room` bytes beyond what `usageField` of /proc/self/status says is
// in use, then reads the bound: the exit code of a child, 0 when the bound is within the room.
int ReadBoundUnderLimit(int resource, const char* usageField, int64_t room) {
  if (!LimitBeyondUse(resource, usageField, room)) return 2;
  int64_t bound = ReadMemoryRoom().AddressSpace;
  fprintf(stderr, "bound %lld\n", static_cast<long long>(bound));
  return bound > 0 && bound <= room ? 0 : 1;
}

// The address space the machine gives: what a limit on it or on the data segment leaves
// beyond what is in use.
TEST(StoreMemoryBound, LimitsLeaveWhatIsNotInUse) {
  const int64_t room = static_cast<int64_t>(64) << 20;
  // In a child each, so the limit ends with it.
  EXPECT_EXIT(_exit(ReadBoundUnderLimit(RLIMIT_AS, "VmSize:", room)), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(_exit(ReadBoundUnderLimit(RLIMIT_DATA, "VmData:", room)), testing::ExitedWithCode(0), "");
  MemoryRoom bound = ReadMemoryRoom();
  EXPECT_GT(bound.Resident, 0);
  EXPECT_LT(bound.Resident, INT64_MAX) << "/proc/meminfo gave no MemAvailable";
}

// The resident memory the machine gives: MemAvailable, and what the memory limit of the
// process's cgroup and of each one above it leave, inactive file pages counted as free, each
// less 256 MiB; read from files laid out as /proc and either cgroup version lay them out.
TEST(StoreMemoryBound, MemoryAvailableAndEveryEnclosingCgroupLeaveLessTheirHeadroom) {
  struct CgroupCase {
    const char* Name;
    const char* ProcCgroup;
    std::vector<std::pair<const char*, const char*>> Files;  // under the cgroup root
    int64_t Resident;
  };
  const char* meminfo = "MemTotal: 8388608 kB\nMemAvailable: 1048576 kB\n";
  const CgroupCase cases[] = {
      {"no cgroup limit", "0::/a/b\n", {{"a/b/memory.max", "max\n"}, {"a/memory.max", "max\n"}}, 768 * kMiB},
      {"version 2, the parent's limit",
       "0::/a/b\n",
       {{"a/b/memory.max", "max\n"},
        {"a/b/memory.current", "10485760\n"},
        {"a/memory.max", "1073741824\n"},
        {"a/memory.current", "629145600\n"},
        {"a/memory.stat", "anon 1\ninactive_file 104857600\nactive_file 5\n"}},
       1024 * kMiB - 500 * kMiB - 256 * kMiB},
      {"version 2, the leaf's limit",
       "0::/a/b\n",
       {{"a/b/memory.max", "419430400\n"},
        {"a/b/memory.current", "10485760\n"},
        {"a/memory.max", "1073741824\n"},
        {"a/memory.current", "104857600\n"}},
       390 * kMiB - 256 * kMiB},
      {"version 1, the parent's limit",
       "5:cpu:/\n4:memory:/a/b\n0::/\n",
       {{"memory/a/b/memory.limit_in_bytes", "9223372036854771712\n"},
        {"memory/a/b/memory.usage_in_bytes", "10485760\n"},
        {"memory/a/memory.limit_in_bytes", "629145600\n"},
        {"memory/a/memory.usage_in_bytes", "314572800\n"},
        {"memory/a/memory.stat", "cache 1\ntotal_inactive_file 52428800\n"}},
       600 * kMiB - 250 * kMiB - 256 * kMiB},
      {"a cgroup full past its headroom",
       "0::/a\n",
       {{"a/memory.max", "268435456\n"}, {"a/memory.current", "262144000\n"}},
       0},
  };
  for (const CgroupCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::path root = StoreFixturePath("cgroup");
    std::filesystem::remove_all(root);
    for (const auto& [name, text] : c.Files) {
      std::filesystem::create_directories((root / name).parent_path());
      ASSERT_TRUE(WriteFileBytes((root / name).string(), TextBytes(text)));
    }
    std::string meminfoPath = StoreFixturePath("meminfo"), cgroupPath = StoreFixturePath("self-cgroup");
    ASSERT_TRUE(WriteFileBytes(meminfoPath, TextBytes(meminfo)));
    ASSERT_TRUE(WriteFileBytes(cgroupPath, TextBytes(c.ProcCgroup)));
    std::string rootText = root.string();
    const MemoryRoomFiles files = {meminfoPath.c_str(), "/proc/self/status", cgroupPath.c_str(),
                                   rootText.c_str()};
    EXPECT_EQ(ReadMemoryRoomFrom(&files).Resident, c.Resident);
  }
}

// Under any limit on the address space, a long FLAC or Opus file on many threads loads, or
// is refused saying how much memory it needed or had, or finds FFmpeg's libraries too large
// to open: never a crash. Each limit in a child of its own; the sanitizers' shadow memory
// cannot live under such a limit.
TEST(StoreMemoryBound, NoLoadCrashesUnderAnAddressSpaceLimit) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
  for (const char* options : {"-c:a flac", "-c:a libopus"}) {
    std::string path = StoreFixturePath(std::string("limited.") + (options[5] == 'f' ? "flac" : "opus"));
    ASSERT_TRUE(RunFfmpeg("-f lavfi -i anoisesrc=d=60:c=pink:r=48000:a=0.3:seed=9 -ac 2 " +
                          std::string(options) + " '" + path + "'"));
    for (int64_t room : {8, 32, 96, 160, 256, 400, 1024}) {
      SCOPED_TRACE(path + " under " + std::to_string(room) + " MiB");
      auto loadUnderLimit = [&path, room] {
        if (!LimitBeyondUse(RLIMIT_AS, "VmSize:", room * kMiB)) _exit(3);
        GetStoreConfig()->DecoderThreads = 8;
        GetStoreTestHooks()->SegmentMinFrames = 48000;
        SampleStoreHandle handle = LoadSampleStore(path.c_str());
        const char* text = GetLastLoadFailureText();
        bool figures = strstr(text, "MiB") != nullptr || strstr(text, "GiB") != nullptr;
        bool explained = (GetLastLoadFailure() == STORE_LOAD_OUT_OF_MEMORY && figures) ||
                         (GetLastLoadFailure() == STORE_LOAD_NO_DECODER && strstr(text, "FFmpeg") != nullptr);
        fprintf(stderr, "%s\n", handle >= 0 ? "loaded" : text);
        _exit(handle >= 0 ? 0 : explained ? 1 : 2);
      };
      // With a gibibyte beside what is in use, the load fits.
      EXPECT_EXIT(
          loadUnderLimit(),
          [room](int status) {
            return WIFEXITED(status) &&
                   (WEXITSTATUS(status) == 0 || (room < 1024 && WEXITSTATUS(status) == 1));
          },
          "");
    }
  }
}

}  // namespace
