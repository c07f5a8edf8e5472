// The memory a load may hold: files whose samples do not fit are refused by what their header
// or stream length says, or stopped as they grow when the length is not known; files that fit
// load. The bound the loader reads is set small here; the system's own is read from /proc and
// the process's limits.
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "spectrum/store/internal/load_budget.h"
#include "spectrum/store/store_fixtures.h"
#include "spectrum/store/testing/testing.h"
#include "support/ffmpeg_tool.h"

namespace {

int64_t gTestBound = 0;

int64_t GetTestBound(void) { return gTestBound; }

// Points the loader at a bound of the test's choosing for as long as the test runs.
class StoreBudget : public ::testing::Test {
 protected:
  void SetUp() override { GetStoreTuning()->MemoryBound = GetTestBound; }
  void TearDown() override { GetStoreTuning()->MemoryBound = ReadLoadMemoryBound; }

  // Loads `path` under `bound` bytes: the handle, with the reason the load gives for failing
  // (empty when it made a store). The loader itself writes nothing on stderr.
  SampleStoreHandle LoadUnder(int64_t bound, const std::string& path, std::string* said) {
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
// allocate and read all of it.
TEST_F(StoreBudget, WaveIsRefusedByItsHeader) {
  struct WaveCase {
    uint16_t FormatTag;
    uint16_t Bits;
    const char* Needed;  // the store, which the sound shares
  };
  const WaveCase cases[] = {{WAVE_FORMAT_TAG_PCM, 16, "need 3.0 GiB"},
                            {WAVE_FORMAT_TAG_FLOAT, 32, "need 1.5 GiB"}};
  const int64_t dataBytes = int64_t(3) << 30;
  for (const WaveCase& c : cases) {
    SCOPED_TRACE(c.FormatTag);
    uint16_t block = uint16_t(2 * c.Bits / 8);
    std::vector<uint8_t> header =
        MakeWaveForm("RIFF", {MakeChunk("fmt ", MakeFormatBody(c.FormatTag, 2, 44100, block, c.Bits, false)),
                              MakeChunk("data", {}, dataBytes)});
    std::string path = StoreFixturePath("promised.wav");
    ASSERT_TRUE(WriteFileBytes(path, header));
    std::filesystem::resize_file(path, header.size() + uint64_t(dataBytes));
    std::string said;
    EXPECT_EQ(LoadUnder(int64_t(64) << 20, path, &said), -1);
    EXPECT_EQ(said, std::string("its samples ") + c.Needed + " of memory, and 64.0 MiB is available");
    std::filesystem::remove(path);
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
    EXPECT_EQ(LoadUnder(int64_t(256) << 10, path, &said), -1);
    std::string opening = "its samples need ";
    ASSERT_EQ(said.rfind(opening, 0), 0u) << said;
    EXPECT_EQ(said.compare(opening.size(), 10, "more than ") == 0, !c.LengthKnown) << said;
    EXPECT_NE(said.find(" of memory, and 0.2 MiB is available"), std::string::npos) << said;

    SampleStoreHandle fits = LoadUnder(int64_t(8) << 20, path, &said);
    EXPECT_GE(fits, 0);
    EXPECT_EQ(said, "");
    const SampleStore* store = GetSampleStore(fits);
    ASSERT_NE(store, nullptr);
    EXPECT_GT(store->FrameCount, 44100 * 19 / 10);
    ReleaseSampleStore(fits);
  }
}

// Sets `resource` to leave `room` bytes beyond what `usageField` of /proc/self/status says is
// in use, then reads the bound: the exit code of a child, 0 when the bound is within the room.
int ReadBoundUnderLimit(int resource, const char* usageField, int64_t room) {
  FILE* status = fopen("/proc/self/status", "r");
  char line[256];
  long long usedKb = -1;
  while (status != nullptr && fgets(line, sizeof line, status) != nullptr)
    if (strncmp(line, usageField, strlen(usageField)) == 0)
      sscanf(line + strlen(usageField), "%lld", &usedKb);
  if (status != nullptr) fclose(status);
  if (usedKb < 0) return 2;
  struct rlimit limit = {rlim_t(usedKb * 1024 + room), RLIM_INFINITY};
  if (setrlimit(resource, &limit) != 0) return 3;
  int64_t bound = ReadLoadMemoryBound();
  fprintf(stderr, "bound %lld\n", static_cast<long long>(bound));
  return bound > 0 && bound <= room ? 0 : 1;
}

// The bound the machine gives: what a limit on the address space or the data segment leaves
// beyond what is in use, and never more than the memory available less its headroom.
TEST(StoreMemoryBound, LimitsLeaveWhatIsNotInUse) {
  const int64_t room = int64_t(64) << 20;
  // In a child each, so the limit ends with it.
  EXPECT_EXIT(_exit(ReadBoundUnderLimit(RLIMIT_AS, "VmSize:", room)), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(_exit(ReadBoundUnderLimit(RLIMIT_DATA, "VmData:", room)), testing::ExitedWithCode(0), "");
  int64_t bound = ReadLoadMemoryBound();
  EXPECT_GT(bound, 0);
  EXPECT_LT(bound, INT64_MAX) << "/proc/meminfo gave no MemAvailable";
}

}  // namespace
