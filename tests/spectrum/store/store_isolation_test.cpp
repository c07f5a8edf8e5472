// A dropped file is read and nothing else: whatever its content names (a session, a playlist,
// a script, another file), the load opens no other file, makes no socket, starts no program,
// and refuses the file at once. Each load runs in a child under a seccomp filter.
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "base/memory_room.h"
#include "spectrum/store/internal/ffmpeg_library.h"
#include "spectrum/store/testing/testing.h"
#include "tests/spectrum/store/store_fixtures.h"
#include "tests/spectrum/store/tracker_modules.h"
#include "tests/support/ffmpeg_tool.h"
#include "tests/support/syscall_sandbox.h"

namespace {

// The frames of the store made from `path`, or the handle when there is none.
int64_t LoadFrames(const char* path) {
  SampleStoreHandle handle = LoadSampleStore(path);
  const SampleStore* store = GetSampleStore(handle);
  int64_t frames = store != nullptr ? store->FrameCount : handle;
  ReleaseSampleStore(handle);
  return frames;
}

// Each load starts by reading the memory it may take from /proc, whatever the file holds; the
// child is handed that bound as read just before, so the filter sees only what the file and
// its content make the loader open.
MemoryRoom gBoundBeforeSandbox = {};

MemoryRoom GetBoundBeforeSandbox() { return gBoundBeforeSandbox; }

// Loads `path` in the sandbox from the fixture directory, so that relative names in the
// content would find the files beside it; only the loader's own open of `path` is let through.
SandboxOutcome LoadInSandbox(const std::string& path) {
  std::string directory = std::filesystem::path(path).parent_path().string();
  const char* name = path.c_str();
  gBoundBeforeSandbox = ReadMemoryRoom();
  // A player opens FFmpeg's libraries once, at the first file that needs them; here before the
  // filter, so that it sees only the opens a file makes.
  const char* reason = "";
  EXPECT_NE(OpenFfmpegLibrary(&reason), nullptr) << reason;
  SandboxOutcome outcome = RunInSandbox(name, [&directory, name] {
    GetStoreTestHooks()->MemoryBound = GetBoundBeforeSandbox;
    return chdir(directory.c_str()) == 0 ? LoadFrames(name) : -2;
  });
  EXPECT_FALSE(outcome.Unavailable) << "no seccomp filter could be installed";
  return outcome;
}

// A sound beside the hostile files, which their content names by relative and absolute paths.
std::string NeighbourSound(const std::string& name) {
  std::string path = StoreFixturePath(name);
  std::vector<uint8_t> pcm(4000, 0x40);
  EXPECT_TRUE(WriteFileBytes(path, MakeWaveBytes(WAVE_FORMAT_TAG_PCM, 2, 44100, 16, pcm)));
  return path;
}

TEST(StoreIsolation, ContentNamingOtherResourcesGivesMinusOneAndOpensNothing) {
  std::string other = NeighbourSound("other.wav");
  NeighbourSound("frame000.wav");
  NeighbourSound("frame001.wav");
  // A PNG signature and header: what the image demuxers probe for.
  const char kPng[] = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\0\0\0\0\0\0\0\0";
  std::string png(kPng, sizeof kPng - 1);
  std::string avi = StoreFixturePath("tone.avi");
  ASSERT_TRUE(RunFfmpeg("-f lavfi -i sine=frequency=440:duration=0.2 -c:a pcm_s16le '" + avi + "'"));
  const std::string playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n";
  struct {
    const char* Name;
    std::string File;
    std::string Text;  // empty: the file is already there
  } cases[] = {
      {"SDP of an RTP session", "probe.sdp.wav",
       "v=0\no=- 0 0 IN IP4 127.0.0.1\ns=loop\nc=IN IP4 127.0.0.1\nt=0 0\nm=audio 45004 RTP/AVP 97\n"
       "a=rtpmap:97 L16/44100/2\n"},
      {"concat script, relative path", "relative.ffconcat.wav", "ffconcat version 1.0\nfile other.wav\n"},
      {"concat script, absolute path", "absolute.ffconcat.wav",
       "ffconcat version 1.0\nfile '" + other + "'\n"},
      {"HLS playlist of a local file", "local.m3u8.wav", playlist + "other.wav\n#EXT-X-ENDLIST\n"},
      {"HLS playlist of an http URL", "remote.m3u8.wav",
       playlist + "http://127.0.0.1:9/a.ts\n#EXT-X-ENDLIST\n"},
      {"DASH manifest of a local file", "local.mpd.wav",
       "<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\" "
       "mediaPresentationDuration=\"PT1S\" minBufferTime=\"PT1S\"><Period>"
       "<AdaptationSet mimeType=\"audio/wav\">"
       "<Representation id=\"a\" bandwidth=\"1000\"><BaseURL>other.wav</BaseURL></Representation>"
       "</AdaptationSet></Period></MPD>\n"},
      {"bare file: URL", "url.wav", "file:" + other + "\n"},
      {"image-sequence name over an image", "frame%03d.wav", png},
      {"subfile URL in a concat script", "subfile.ffconcat.wav",
       "ffconcat version 1.0\nfile 'subfile,,start,0,end,2000,,:" + other + "'\n"},
      {"FFmetadata", "chapters.ffmeta.wav",
       ";FFMETADATA1\ntitle=Loop\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\n"},
      {"AVI, a container not read for sound", avi, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string path = c.Text.empty() ? c.File : StoreFixturePath(c.File);
    if (!c.Text.empty()) {
      ASSERT_TRUE(WriteFileBytes(path, TextBytes(c.Text)));
    }
    SandboxOutcome outcome = LoadInSandbox(path);
    EXPECT_FALSE(outcome.TimedOut);
    EXPECT_EQ(outcome.ForbiddenCall, -1) << "system call caught";
    EXPECT_TRUE(outcome.Finished);
    EXPECT_EQ(outcome.Result, -1);
  }
}

// The filter lets a real load through: each format loads in the sandbox to the store it makes
// outside it, so the refusals above are the loader's and not the filter's.
TEST(StoreIsolation, SoundFilesLoadInTheSandboxAsOutside) {
  // An empty set of options stands for a tracker module, which libopenmpt renders.
  const char* fixtures[][2] = {{"plain.wav", "-c:a pcm_s16le"},
                               {"adpcm.wav", "-c:a adpcm_ms"},
                               {"tone.flac", "-c:a flac"},
                               {"tone.mp3", "-c:a libmp3lame"},
                               {"tone.m4a", "-c:a aac"},
                               {"tone.ogg", "-c:a libvorbis"},
                               {"tune.it", ""}};
  for (const auto& [name, options] : fixtures) {
    SCOPED_TRACE(name);
    std::string path = StoreFixturePath(name);
    if (options[0] == '\0') {
      ASSERT_TRUE(WriteFileBytes(path, MakeTrackerModule(TRACKER_IT)));
    } else {
      ASSERT_TRUE(RunFfmpeg("-f lavfi -i sine=frequency=440:duration=0.5 -ac 2 " + std::string(options) +
                            " '" + path + "'"));
    }
    int64_t outside = LoadFrames(path.c_str());
    ASSERT_GT(outside, 0);
    SandboxOutcome outcome = LoadInSandbox(path);
    EXPECT_EQ(outcome.ForbiddenCall, -1) << "system call caught";
    EXPECT_TRUE(outcome.Finished);
    EXPECT_EQ(outcome.Result, outside);
  }
}

// The filter does catch what it is there for: an open of an equal string at another address,
// and a socket.
TEST(StoreIsolation, SandboxCatchesOtherOpensAndSockets) {
  std::string path = NeighbourSound("caught.wav"), copy = path;
  SandboxOutcome open = RunInSandbox(copy.c_str(), [&path] { return LoadFrames(path.c_str()); });
  EXPECT_EQ(open.ForbiddenCall, SYS_openat);
  SandboxOutcome socket =
      RunInSandbox(path.c_str(), [] { return static_cast<int64_t>(::socket(AF_INET, SOCK_DGRAM, 0)); });
  EXPECT_EQ(socket.ForbiddenCall, SYS_socket);
  EXPECT_FALSE(open.Finished || socket.Finished);
}

}  // namespace
