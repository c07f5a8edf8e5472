// The engine table: the loop each engine plays from a file's fields, run through every row;
// exports for each engine read back by ffprobe and by the tests' own byte readers, for case
// and spelling, with the refusals leaving nothing behind; and every tag that is no loop tag
// coming through an export as it was, in its version and frame type.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/loop/loop_file.h"
#include "spectrum/store/sample_store.h"
#include "tests/loop/loop_tool_fixture.h"
#include "tests/loop/raw_tags.h"
#include "tests/support/ffmpeg_tool.h"
#include "tests/support/wave_writer.h"
#include "tools/loop/tags/loop_engines.h"

namespace {

// At this rate kFrames is exactly 2 s, so the expected frames can be checked by hand: the time
// 0:01.5 is 1.5 x 44100 = frame 66150.
const uint32_t kRate = 44100;
const int64_t kFrames = 88200;

// One row of the reading table: a file's loop fields and smpl loops, with what engines must make
// of them. Field order matters, since several rows depend on which of two fields comes last. An
// engine missing from Played is not checked for that row.
struct EngineReadCase {
  const char* Name;
  TagContainer Container;
  std::vector<TagField> Fields;
  // Start and end as a smpl chunk stores them, where the end is the last frame played. {100, 999}
  // is therefore the loop that other engines report as 100 to 1000.
  std::vector<StoredSampleLoop> SampleLoops;
  // What each engine plays, by its --for name: "S E" and any note for a loop, else the reason.
  std::map<std::string, std::string> Played;
};

// Folds an EngineLoop into one string, so that the range and the wording are compared at once.
// Reason does two jobs: without a loop it is the whole answer, and with one it is a note added
// after a comma. An unexpected note thus fails a row just as a wrong frame does.
std::string DescribeEngineLoop(const EngineLoop& loop) {
  if (!loop.Loops) return loop.Reason;
  std::string text = std::to_string(loop.StartFrame) + " " + std::to_string(loop.EndFrame);
  // An empty Reason must add nothing, or a plain "100 1000" would end in a stray comma.
  return loop.Reason[0] != '\0' ? text + ", " + loop.Reason : text;
}

// Stereo Opus in packets of 20 ms as libopus makes them, behind a pre-skip of 312 frames: the
// first ends at 648, each after it 960 frames on, the last at the end of kFrames.
OpusPacketEnds MakeOpusPackets(void) {
  // The 2 stands for stereo; with 16-bit samples that makes the 4 bytes a frame which the
  // SDL_mixer rows count with.
  OpusPacketEnds packets = {2, {}};
  // The ends run 648, 1608, 2568 and so on to 88008. The strict comparison leaves kFrames to the
  // push after the loop, so the last end can't appear twice, and the last packet is a short one of
  // 192 frames.
  for (int64_t end = 648; end < kFrames; end += 960) packets.Ends.push_back(end);
  packets.Ends.push_back(kFrames);
  return packets;
}

// Each row builds a TagFile in memory and asks the engines it lists for their loop, so no audio
// file or outside tool is needed. The texts are compared whole, which makes the wording of the
// reasons part of what is tested.
TEST(LoopEngineTable, EachEngineReadsTheFieldsByItsOwnRules) {
  const std::string wrongCase = "no loop: it reads ";
  // How the Opus rows get their numbers: an end at 1600 lies in the packet ending at 1608, an
  // overrun of 8 frames. The cut takes 4 x 8 = 32 frames, so the loop wraps at 1608 - 32 = 1576,
  // 24 early. For an end at 1000 the cut would be 4 x 608 frames, more than the packet holds, so
  // it stops at the packet's start, 648. An end on 1608 has no overrun and loses nothing.
  const std::string sdlCut =
      ", but SDL_mixer 2.6 cuts the Opus packet that runs past the end by the overrun counted in bytes (4 "
      "times "
      "the frames), so it wraps ";
  // Rows that look alike differ in one respect. With both an end and a length, SDL_mixer goes by
  // the later field: LOOPLENGTH=500 after LOOP_END=1000 gives 100 to 600, while the end placed
  // last gives 100 to 1000. A smpl end of 88200 means one frame past the file to SDL_mixer, 88201,
  // which it refuses, while vgmstream stops at 88200.
  const EngineReadCase cases[] = {
      {"upper-case start and length in Ogg Vorbis",
       TAG_CONTAINER_OGG_VORBIS,
       {{"LOOPSTART", "100"}, {"LOOPLENGTH", "900"}},
       {},
       {{"rpgmaker", "100 1000"},
        {"mkxp", "100 1000"},
        {"sdl", "100 1000"},
        {"vgmstream", "100 1000"},
        {"godot", "no loop: it reads no loop from Ogg Vorbis"},
        {"zdoom", "no loop: no LOOP_START or LOOP_END"},
        {"xash", "no loop: it reads no loop from Ogg Vorbis"}}},
      {"names in another case",
       TAG_CONTAINER_OGG_VORBIS,
       {{"LoopStart", "100"}, {"LoopLength", "900"}},
       {},
       {{"rpgmaker", wrongCase + "LoopStart only in the case LOOPSTART"},
        {"mkxp", wrongCase + "LoopStart only in the case LOOPSTART"},
        {"sdl", "100 1000"},
        {"vgmstream", "100 88200, it reads LoopLength only in the case LOOPLENGTH"}}},
      {"SDL_mixer's other spellings",
       TAG_CONTAINER_OGG_VORBIS,
       {{"loop-start", "100"}, {"Loop_Length", "900"}},
       {},
       {{"sdl", "100 1000"},
        {"vgmstream",
         "no loop: no LOOPSTART, LOOP_START, LoopStart, loop_start, LOOPLENGTH, LOOP_END, LoopEnd or "
         "loop_end"},
        {"zdoom", "no loop: no LOOP_START or LOOP_END"}}},
      {"an end and no length",
       TAG_CONTAINER_OGG_VORBIS,
       {{"LOOPSTART", "100"}, {"LOOPEND", "1000"}},
       {},
       {{"rpgmaker", "no loop: no LOOPLENGTH (LOOPEND is not read)"},
        {"sdl", "100 1000"},
        {"vgmstream", "100 88200, it reads LOOPEND only in the case LoopEnd"}}},
      {"an end and no start",
       TAG_CONTAINER_OGG_VORBIS,
       {{"LOOPEND", "1000"}},
       {},
       {{"rpgmaker", "no loop: no LOOPSTART or LOOPLENGTH (LOOPEND is not read)"},
        {"mkxp", "no loop: no LOOPSTART"},
        {"sdl", "0 1000"}}},
      {"end and length disagreeing, the end last",
       TAG_CONTAINER_FLAC,
       {{"LOOPSTART", "100"}, {"LOOPLENGTH", "500"}, {"LOOPEND", "1000"}},
       {},
       {{"sdl", "100 1000"}, {"zdoom", "no loop: no LOOP_START or LOOP_END (LOOPEND is not read)"}}},
      {"end and length disagreeing, the length last",
       TAG_CONTAINER_OGG_VORBIS,
       {{"LOOPSTART", "100"}, {"LOOP_END", "1000"}, {"LOOPLENGTH", "500"}},
       {},
       {{"sdl", "100 600"}, {"vgmstream", "100 600"}}},
      {"a later field wins",
       TAG_CONTAINER_OGG_VORBIS,
       {{"LOOPSTART", "5"}, {"LOOPLENGTH", "900"}, {"LOOPSTART", "100"}},
       {},
       {{"rpgmaker", "100 1000"}, {"sdl", "100 1000"}}},
      {"times",
       TAG_CONTAINER_FLAC,
       {{"LOOP_START", "00:00:01.000"}, {"LOOP_END", "0:01.5"}},
       {},
       {{"sdl", "44100 66150"}, {"zdoom", "44100 66150"}}},
      {"a time where digits are read",
       TAG_CONTAINER_OGG_VORBIS,
       {{"LOOPSTART", "0:01"}, {"LOOPLENGTH", "900"}},
       {},
       {{"rpgmaker", "0 900, it reads LOOPSTART=0:01 as 0"},
        {"mkxp", "no loop: a loop start or length of 0 turns looping off"},
        {"sdl", "44100 45000"}}},
      {"a length given as a time",
       TAG_CONTAINER_OGG_VORBIS,
       {{"LOOPSTART", "100"}, {"LOOPLENGTH", "0:01"}},
       {},
       {{"sdl",
         "no loop: frames 100 to 100 do not lie inside the 88200 frames (it reads LOOPLENGTH=0:01 as 0)"}}},
      {"a time ZMusic does not read",
       TAG_CONTAINER_FLAC,
       {{"LOOP_START", "1.5"}, {"LOOP_END", "1000"}},
       {},
       {{"zdoom", "0 1000, it takes nothing from LOOP_START=1.5"},
        {"sdl", "1 1000, it reads LOOP_START=1.5 as 1"}}},
      {"a number with more after it",
       TAG_CONTAINER_OGG_VORBIS,
       {{"LOOPSTART", "100abc"}, {"LOOPLENGTH", "900"}},
       {},
       {{"rpgmaker", "100 1000, it reads LOOPSTART=100abc as 100"},
        {"mkxp", "100 1000, it reads LOOPSTART=100abc as 100"},
        {"sdl", "100 1000, it reads LOOPSTART=100abc as 100"},
        {"vgmstream", "100 1000, it reads LOOPSTART=100abc as 100"}}},
      {"a start at frame 0",
       TAG_CONTAINER_OGG_VORBIS,
       {{"LOOPSTART", "0"}, {"LOOPLENGTH", "900"}},
       {},
       {{"rpgmaker", "0 900"},
        {"mkxp", "no loop: a loop start or length of 0 turns looping off"},
        {"sdl", "0 900"}}},
      {"a length of 0",
       TAG_CONTAINER_OGG_VORBIS,
       {{"LOOPSTART", "100"}, {"LOOPLENGTH", "0"}},
       {},
       {{"rpgmaker", "no loop: frames 100 to 100 do not lie inside the 88200 frames"},
        {"mkxp", "no loop: a loop start or length of 0 turns looping off"}}},
      {"past the end",
       TAG_CONTAINER_OGG_VORBIS,
       {{"loop_start", "100"}, {"LOOP_END", "99999"}},
       {},
       {{"sdl", "no loop: frames 100 to 99999 do not lie inside the 88200 frames"},
        {"vgmstream", "100 88200, it stops an end past the file's at the file's end"},
        {"zdoom", "100 88200, it stops an end past the file's at the file's end"}}},
      {"a start alone",
       TAG_CONTAINER_FLAC,
       {{"LOOP_START", "100"}},
       {},
       {{"zdoom", "100 88200"}, {"sdl", "no loop: no LOOPLENGTH or LOOPEND"}}},
      {"Opus spellings, an end inside a packet",
       TAG_CONTAINER_OGG_OPUS,
       {{"LOOP_START", "100"}, {"LOOP_END", "1000"}},
       {},
       {{"sdl", "100 648, its tags end the loop at frame 1000" + sdlCut + "352 frames early"},
        {"vgmstream", "100 1000"},
        {"rpgmaker", "no loop: it reads no loop from Ogg Opus"}}},
      {"Opus, an end 8 frames before a packet's",
       TAG_CONTAINER_OGG_OPUS,
       {{"LOOPSTART", "100"}, {"LOOPEND", "1600"}},
       {},
       {{"sdl", "100 1576, its tags end the loop at frame 1600" + sdlCut + "24 frames early"}}},
      {"Opus, an end on a packet's",
       TAG_CONTAINER_OGG_OPUS,
       {{"LOOPSTART", "100"}, {"LOOPLENGTH", "1508"}},
       {},
       {{"sdl", "100 1608"}}},
      {"Opus, a loop inside one packet",
       TAG_CONTAINER_OGG_OPUS,
       {{"LOOPSTART", "700"}, {"LOOPEND", "1000"}},
       {},
       {{"sdl", "no loop: SDL_mixer 2.6 cuts away all of a loop this short at its end and plays nothing"}}},
      {"MP3 TXXX frames",
       TAG_CONTAINER_MP3,
       {{"LOOPSTART", "100"}, {"LOOPLENGTH", "900"}},
       {},
       {{"xash", "100 88200"}, {"sdl", "no loop: it reads no loop from MP3"}}},
      {"MP3 LOOP_START", TAG_CONTAINER_MP3, {{"LOOP_START", "100"}}, {}, {{"xash", "100 88200"}}},
      {"a smpl loop",
       TAG_CONTAINER_WAVE,
       {},
       {{100, 999}},
       {{"sdl", "100 1000"},
        {"vgmstream", "100 1000"},
        {"godot", "100 999, its smpl end read one frame off"},
        {"rpgmaker", "no loop: it reads no loop from WAVE"}}},
      {"a smpl end at the file's length",
       TAG_CONTAINER_WAVE,
       {},
       {{100, kFrames}},
       {{"sdl", "no loop: frames 100 to 88201 do not lie inside the 88200 frames"},
        {"vgmstream", "100 88200, its smpl end read one frame off"},
        {"godot", "100 88200, its smpl end read one frame off"}}},
      {"two smpl loops",
       TAG_CONTAINER_WAVE,
       {},
       {{100, 999}, {2000, 2999}},
       {{"sdl", "100 1000"}, {"vgmstream", "no loop: it reads a smpl loop only where it is the only one"}}},
      {"a WAVE file without smpl",
       TAG_CONTAINER_WAVE,
       {{"LOOPSTART", "100"}, {"LOOPLENGTH", "900"}},
       {},
       {{"sdl", "no loop: no smpl loop"}, {"godot", "no loop: no smpl loop"}}},
  };
  for (const EngineReadCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The same packet ends go into every file, whatever its container; the rows that are not Opus
    // expect frames that owe nothing to them.
    TagFile file = {c.Container, c.Fields, c.SampleLoops, MakeOpusPackets()};
    for (const auto& [name, played] : c.Played) {
      SCOPED_TRACE(name);
      const LoopEngine* engine = FindLoopEngine(name.c_str());
      // This has to stop the test rather than just record a failure, because the engine is used on
      // the next lines. A name misspelt in the table ends up here.
      ASSERT_NE(engine, nullptr);
      EngineLoop loop;
      ReadEngineLoop(engine, &file, kRate, kFrames, &loop);
      EXPECT_EQ(DescribeEngineLoop(loop), played);
    }
  }
}

// Plans the loop [100, end) for the engine in the container and reads the planned tags back as
// the engine reads them: the reason of a refusal, or "" when the engine plays that very loop.
std::string PlanAndReadBack(const LoopEngine* engine, TagContainer container, int64_t end) {
  LoopTagPlan plan;
  // Starts empty so that the buffer is a valid string even before the planner writes to it.
  char problem[LOOP_EXPORT_PROBLEM_BYTES] = "";
  OpusPacketEnds packets = MakeOpusPackets();
  // A nonzero result is a refusal, and its text is handed back as the answer. The caller tells
  // refusal from success only by whether the string is empty.
  if (PlanEngineLoop(engine, container, &packets, 100, end, kFrames, &plan, problem) != 0) return problem;
  // The planned fields go straight into a TagFile, so planner and reader are tested against each
  // other without a file between them.
  TagFile file = {container, plan.Fields, {}, packets};
  // Only a WAVE plan has a smpl loop to carry over. The stored end is passed on as planned,
  // because engines differ by one frame in how they read it.
  if (container == TAG_CONTAINER_WAVE) file.SampleLoops.push_back({plan.SmplStart, plan.SmplStoredEnd});
  EngineLoop loop;
  ReadEngineLoop(engine, &file, kRate, kFrames, &loop);
  // The tool's own form is read by the tool's own reader.
  if (!engine->Shown || (loop.Loops && loop.StartFrame == 100 && loop.EndFrame == end)) return "";
  // The mismatch is recorded here and "" still returned, so that the caller doesn't take it for a
  // refusal and look for the engine's title in it.
  ADD_FAILURE() << "plays " << DescribeEngineLoop(loop);
  return "";
}

// Every row that writes a container reads back the loop it wrote, also an Opus end that no
// packet ends on; every other refuses, and a refusal that names what to convert to names only
// containers whose loop the engine plays exactly.
TEST(LoopEngineTable, WhatARowWritesItReadsBack) {
  const TagContainer containers[] = {TAG_CONTAINER_OGG_VORBIS, TAG_CONTAINER_OGG_OPUS, TAG_CONTAINER_FLAC,
                                     TAG_CONTAINER_MP3, TAG_CONTAINER_WAVE};
  // Goes through the whole table, so a new engine row is covered without a change here.
  for (int i = 0; i < kLoopEngineCount; i++) {
    const LoopEngine* engine = &kLoopEngines[i];
    for (TagContainer container : containers) {
      // The three ends meet different Opus cases. For SDL_mixer, 1000 is 608 frames before the
      // packet end 1608, and 608 / 4 = 152, so an end tag of 1456 wraps exactly there. For 1001
      // the distance is 607, which 4 does not divide, so no tag can do it. kFrames is itself a
      // packet end. The casts give the braced list a single element type, without which it would
      // not compile.
      for (int64_t end : {static_cast<int64_t>(1000), static_cast<int64_t>(1001), kFrames}) {
        SCOPED_TRACE(std::string(engine->Name) + " " + NameTagContainer(container) + " " +
                     std::to_string(end));
        std::string problem = PlanAndReadBack(engine, container, end);
        if (problem.empty()) continue;
        // A refusal must say which engine it speaks for.
        EXPECT_NE(problem.find(engine->Title), std::string::npos) << problem;
        // Not every refusal offers a conversion: some engines have no container to suggest, and
        // some refuse the loop itself.
        if (problem.find("convert it to") == std::string::npos) continue;
        // TAG_CONTAINER_OTHER in ConvertTo names no container, so it counts as passed without a
        // plan.
        for (TagContainer other : engine->ConvertTo) {
          // A container it names plays this loop, or the refusal says what else it needs there.
          std::string there = other != TAG_CONTAINER_OTHER ? PlanAndReadBack(engine, other, end) : "";
          // The other container may refuse too, but then its whole message must be found inside
          // the first one, so that the user isn't sent to a format that fails for a reason not yet
          // told.
          EXPECT_TRUE(there.empty() || problem.find(there) != std::string::npos) << problem << "\n" << there;
        }
      }
    }
  }
}

// Gives these tests a suite name of their own over the shared fixture. They use bare file names
// throughout, so they rely on the fixture's working directory.
class LoopEngineExportTest : public LoopDirectoryTest {};

// One export through the real binary. Either Refusal is set and nothing may be written, or it is
// null and Written and SmplStoredEnd describe the copy in full.
struct EngineExportCase {
  const char* Engine;
  const char* Extension;
  const char* Section;               // the loop file
  std::vector<std::string> Written;  // the loop fields the copy holds, in order
  int64_t SmplStoredEnd;             // the copy's smpl loop end; -1: none
  const char* Refusal;               // the message's start after "FILE: "; null: written
};

// The loop fields of a copy as the tests' own readers see them: comments, or TXXX frames.
std::vector<std::string> ReadRawLoopFields(const std::string& path, std::vector<std::string>* others) {
  std::vector<std::string> fields;
  // Both readers run on every file, whatever its format, and their results are joined, comments
  // first. The callers need not know which kind of tag a container uses.
  std::vector<std::string> all = ReadRawComments(path);
  for (const auto& [id, body] : ReadRawId3(path).Frames) {
    // A frame that is not TXXX is kept by its id alone, so an MP3 title shows up as "TIT2" where
    // the comment formats give "title=Kept".
    if (id != "TXXX") {
      others->push_back(id);
      continue;
    }
    std::pair<std::string, std::string> text = ReadRawTxxx(body);
    // Writing a user text as name=value puts it in the form of a comment, so one test on the part
    // before '=' sorts both kinds.
    all.push_back(text.first + "=" + text.second);
  }
  for (const std::string& field : all) {
    if (IsRawLoopName(field.substr(0, field.find('=')))) fields.push_back(field);
    else others->push_back(field);
  }
  return fields;
}

// 0.25 s to 1.75 s of 2 s: frames 11025 to 77175 at 44.1 kHz, 12000 to 84000 for Opus at 48 kHz.
const char kMidSection[] = "0 0 250\n0 1 750\n";
// The second mark lies at nine minutes, far past the 2 s file, and stands for a loop to the end of
// the file. That is the only loop the Xash3D row can write.
const char kToTheEnd[] = "0 0 250\n9 0 0\n";
// Starts at frame 0, which the mkxp-z row must refuse, since that engine takes a start of 0 as
// looping off.
const char kFromZero[] = "0 0 0\n0 1 750\n";
// An Opus end 167 frames before the packet end at 84168: no multiple of 4.
const char kOffTheCut[] = "0 0 250\n0 1 751\nframes 12000 84001\n";

TEST_F(LoopEngineExportTest, EachEngineGetsTheLoopInItsOwnSpellingOrARefusal) {
  // Start and length rather than start and end: 11025 + 66150 = 77175, the 1.75 s mark.
  const std::vector<std::string> vorbisForm = {"LOOPSTART=11025", "LOOPLENGTH=66150"};
  // The stored smpl end shows whose reading is served: 77174 where the end is the last frame
  // played, 77175 for Godot, which takes the stored number as the frame to wrap at. In the
  // SDL_mixer Opus row the tag end is 12000 + 72126 = 84126, 42 frames before the packet end, and
  // the cut of 168 brings the wrap back to 84000.
  const EngineExportCase cases[] = {
      {"generic", "ogg", kMidSection, vorbisForm, -1, nullptr},
      {"generic", "mp3", kMidSection, vorbisForm, -1, nullptr},
      {"generic", "wav", kMidSection, vorbisForm, 77174, nullptr},
      {"rpgmaker", "ogg", kMidSection, vorbisForm, -1, nullptr},
      {"rpgmaker",
       "opus",
       kMidSection,
       {},
       -1,
       "RPG Maker MV/MZ reads no loop from Ogg Opus: convert it to Ogg Vorbis"},
      {"rpgmaker",
       "mp3",
       kMidSection,
       {},
       -1,
       "RPG Maker MV/MZ reads no loop from MP3: convert it to Ogg Vorbis"},
      {"mkxp", "ogg", kMidSection, vorbisForm, -1, nullptr},
      {"mkxp",
       "ogg",
       kFromZero,
       {},
       -1,
       "mkxp-z turns looping off for a loop start of 0: start the loop at frame 1"},
      {"sdl", "ogg", kMidSection, vorbisForm, -1, nullptr},
      // SDL_mixer cuts the packet that ends at 84168 by 4 x 42 frames past LOOPLENGTH's end.
      {"sdl", "opus", kMidSection, {"LOOPSTART=12000", "LOOPLENGTH=72126"}, -1, nullptr},
      {"sdl",
       "opus",
       kOffTheCut,
       {},
       -1,
       "SDL_mixer 2.6 cuts the Ogg Opus packet that runs past a loop end by the overrun counted in bytes, "
       "and no "
       "loop end it reads makes it wrap before frame 84001: convert it to Ogg Vorbis, FLAC or WAVE, or end "
       "the "
       "loop at frame 84000 or 84004"},
      {"sdl", "flac", kMidSection, vorbisForm, -1, nullptr},
      {"sdl", "wav", kMidSection, {}, 77174, nullptr},
      {"sdl",
       "mp3",
       kMidSection,
       {},
       -1,
       "SDL_mixer reads no loop from MP3: convert it to Ogg Vorbis, FLAC or WAVE"},
      {"vgmstream", "ogg", kMidSection, vorbisForm, -1, nullptr},
      {"vgmstream", "opus", kMidSection, {"LOOP_START=12000", "LOOP_END=84000"}, -1, nullptr},
      {"vgmstream", "wav", kMidSection, {}, 77174, nullptr},
      {"vgmstream", "flac", kMidSection, {}, -1, "vgmstream reads no loop from FLAC"},
      {"godot", "wav", kMidSection, {}, 77175, nullptr},
      {"godot", "ogg", kMidSection, {}, -1, "Godot 4 reads no loop from Ogg Vorbis: convert it to WAVE"},
      {"zdoom", "ogg", kMidSection, {"LOOP_START=11025", "LOOP_END=77175"}, -1, nullptr},
      {"zdoom", "flac", kMidSection, {"LOOP_START=11025", "LOOP_END=77175"}, -1, nullptr},
      {"zdoom", "opus", kMidSection, {}, -1, "ZDoom family reads no loop from Ogg Opus"},
      {"xash", "mp3", kToTheEnd, {"LOOP_START=11025"}, -1, nullptr},
      {"xash", "mp3", kMidSection, {}, -1, "Xash3D reads only a loop start and loops at the end of the file"},
  };
  // Sources already encoded, by file name. Rows with the same extension share one, so each is
  // encoded only once.
  std::map<std::string, bool> made;
  int number = 0;
  for (const EngineExportCase& c : cases) {
    SCOPED_TRACE(std::string(c.Engine) + " " + c.Extension + " " + c.Section);
    std::string in = std::string("in.") + c.Extension;
    if (!made[in]) {
      // The source carries loop tags of other spellings, which no copy may keep.
      std::string plain = std::string("plain.") + c.Extension;
      ASSERT_TRUE(WriteEncodedNoise(plain));
      if (std::string(c.Extension) == "wav") {
        // The WAVE source goes in as encoded, without the stray tags the other formats get, so its
        // rows don't test the removal of old loop tags.
        ASSERT_EQ(rename(plain.c_str(), in.c_str()), 0);
      } else {
        ASSERT_TRUE(RunFfmpeg("-i " + plain +
                              " -c copy -map_metadata -1 -metadata loop_start=5 -metadata LoopLength=7 " +
                              "-metadata title=Kept " + in));
        ASSERT_EQ(remove(plain.c_str()), 0);
      }
      made[in] = true;
    }
    // Replaces the loop file of the row before. Both the export and the later show call go by the
    // section written here.
    WriteLoopSectionFile(c.Section);
    // Taken after the source and the loop file are in place, so that a refused export has to leave
    // exactly this listing, with no output and no temporary file.
    std::vector<std::string> before = ListWorkingDirectory();
    std::vector<uint8_t> original = ReadFileBytes(in);
    // The running number gives every row a fresh output name, so no export meets an earlier copy.
    std::string out = "out-" + std::to_string(++number) + "-" + c.Engine + "." + c.Extension;
    ToolRun run = RunLoopToolBinary("export " + in + " -o " + out + " --for " + c.Engine);
    // Checked ahead of the branch, because the source must stay as it was on success and on
    // refusal alike.
    EXPECT_EQ(ReadFileBytes(in), original);
    if (c.Refusal != nullptr) {
      EXPECT_EQ(run.Status, 1);
      // Searching backwards from position 0 can match only at the very start, so this is a prefix
      // test. The rest of the message may go on after the text in the table.
      EXPECT_EQ(run.Err.rfind("tamsurel-loop: " + in + ": " + c.Refusal, 0), 0u) << run.Err;
      // One newline means that the refusal is a single line, with no second message after it.
      EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
      EXPECT_EQ(run.Out, "");
      EXPECT_EQ(ListWorkingDirectory(), before);
      continue;
    }
    ASSERT_EQ(run.Status, 0) << run.Err;
    std::vector<std::string> others;
    // Compares the whole list in order, so a leftover loop_start=5 or LoopLength=7 from the source
    // fails as surely as a missing field.
    EXPECT_EQ(ReadRawLoopFields(out, &others), c.Written);
    // The WAVE source was given no title, so there is nothing to look for there.
    if (std::string(c.Extension) != "wav") {
      const char* title = std::string(c.Extension) == "mp3" ? "TIT2" : "title=Kept";
      EXPECT_NE(std::find(others.begin(), others.end(), title), others.end());
      // ffprobe sees the same loop fields and no other.
      std::map<std::string, std::string> probed = ProbeTags(out);
      for (const std::string& field : c.Written) {
        std::string name = field.substr(0, field.find('='));
        // A name that ffprobe did not report comes back from the map as an empty string, which
        // fails against the written value.
        EXPECT_EQ(probed[name], field.substr(field.find('=') + 1)) << name;
      }
      int loopNames = 0;
      for (const auto& [name, value] : probed) loopNames += IsRawLoopName(name);
      // The loop above proves that each written field is there; the count proves that no further
      // loop name is.
      EXPECT_EQ(loopNames, int(c.Written.size()));
    }
    // Runs for every format; outside WAVE the table expects -1, no smpl loop.
    EXPECT_EQ(ReadRawSmpl(out).second, c.SmplStoredEnd);
    EXPECT_TRUE(HaveSameAudio(in, out));
    // The engine's own row, read from the copy by show, plays the loop file's loop.
    const LoopEngine* engine = FindLoopEngine(c.Engine);
    // The generic form has no row in the output of show, so there is nothing to compare.
    if (engine->Shown) {
      ToolRun shown = RunLoopToolBinary("show " + out);
      size_t line = shown.Out.find(std::string("  ") + engine->Title + ": frames ");
      ASSERT_NE(line, std::string::npos) << shown.Out;
      // Cuts out this engine's line alone, since another engine's row may agree with the loop file
      // while this one does not.
      std::string row = shown.Out.substr(line, shown.Out.find('\n', line) - line);
      EXPECT_NE(row.find("agrees with the loop file"), std::string::npos) << row;
    }
  }
}

// The tags of a file that are no loop tags, and their form, as the tests' readers see them.
struct KeptTags {
  int Id3Version;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> Id3Frames;
  std::vector<std::string> Comments;
};

KeptTags ReadKeptTags(const std::string& path) {
  // Fills the version only; the two lists start empty and are filled below, frames with their full
  // bodies, so that a comparison also catches changed bytes and changed order.
  KeptTags kept = {ReadRawId3(path).Version, {}, {}};
  for (const auto& frame : ReadRawId3(path).Frames)
    if (frame.first != "TXXX" || !IsRawLoopName(ReadRawTxxx(frame.second).first))
      kept.Id3Frames.push_back(frame);
  for (const std::string& comment : ReadRawComments(path))
    if (!IsRawLoopName(comment.substr(0, comment.find('=')))) kept.Comments.push_back(comment);
  return kept;
}

TEST_F(LoopEngineExportTest, EveryTagThatIsNoLoopTagComesThroughAsItWas) {
  ASSERT_TRUE(WriteEncodedNoise("noise.mp3"));
  // The audio frames alone, behind tags the test makes frame by frame: a comment, a title, a
  // user text and an old loop, in ID3v2.3 and 2.4.
  ASSERT_TRUE(RunFfmpeg(
      "-i noise.mp3 -c copy -map_metadata -1 -write_xing 0 -id3v2_version 0 -write_id3v1 0 bare.mp3"));
  // Kept in memory both to build each tagged file and to compare with the tail of each copy. That
  // comparison needs bytes free of any tag or Xing header, which is why ffmpeg is told to write
  // none.
  std::vector<uint8_t> bare = ReadFileBytes("bare.mp3");
  std::vector<uint8_t> comment = {0, 'e', 'n', 'g', 0, 'n', 'o', 't', 'e'};
  for (int version : {3, 4}) {
    SCOPED_TRACE(version);
    // MakeId3Text takes the value first and the name second. The old LOOPSTART stands between two
    // frames that must stay, so taking it out has to leave its neighbours and their order alone.
    std::vector<uint8_t> tagged = MakeId3Tag(version, {{"COMM", comment},
                                                       {"TIT2", MakeId3Text("Title")},
                                                       {"TXXX", MakeId3Text("x", "mood")},
                                                       {"TXXX", MakeId3Text("5", "LOOPSTART")},
                                                       {"TPE1", MakeId3Text("Artist")}});
    tagged.insert(tagged.end(), bare.begin(), bare.end());
    ASSERT_TRUE(WriteFileBytes("tagged.mp3", tagged));
    WriteLoopSectionFile(kMidSection);
    // The second pass writes over the copy.mp3 left by the first, hence --force.
    ToolRun run = RunLoopToolBinary("export tagged.mp3 -o copy.mp3 --force");
    ASSERT_EQ(run.Status, 0) << run.Err;
    KeptTags before = ReadKeptTags("tagged.mp3"), after = ReadKeptTags("copy.mp3");
    EXPECT_EQ(after.Id3Version, version);
    EXPECT_EQ(after.Id3Frames, before.Id3Frames);
    // Guards the comparison above, which two empty lists would pass as well. Five frames went in
    // and the loop frame is filtered out, which leaves COMM, TIT2, the "mood" text and TPE1.
    ASSERT_EQ(before.Id3Frames.size(), 4u);
    std::vector<uint8_t> copy = ReadFileBytes("copy.mp3");
    // The audio frames are the same bytes, at the end of the copy.
    ASSERT_GE(copy.size(), bare.size());
    // Counts back from the end of the copy, because the tag in front may have changed its length.
    // The size check before it keeps the start of that range inside the buffer.
    EXPECT_TRUE(std::equal(bare.begin(), bare.end(), copy.end() - long(bare.size())));
  }
  for (const char* name : {"tagged.flac", "tagged.ogg", "tagged.opus"}) {
    SCOPED_TRACE(name);
    // strchr returns the rest of the name from the dot on, so "tagged.flac" is made from
    // "plain.flac".
    std::string plain = std::string("plain") + strchr(name, '.');
    ASSERT_TRUE(WriteEncodedNoise(plain));
    ASSERT_TRUE(RunFfmpeg("-i " + plain + " -c copy -metadata encoder=Lavf-test -metadata artist=Someone " +
                          "-metadata LOOPEND=77 -metadata MixedCase=kept " + name));
    WriteLoopSectionFile(kMidSection);
    std::string copy = std::string("copy-") + name;
    ToolRun run = RunLoopToolBinary(std::string("export ") + name + " -o " + copy);
    ASSERT_EQ(run.Status, 0) << run.Err;
    // The tagged file is read back as the baseline instead of trusting the command line, so
    // whatever ffmpeg added or changed by itself counts as a tag to keep.
    KeptTags before = ReadKeptTags(name), after = ReadKeptTags(copy);
    EXPECT_EQ(after.Comments, before.Comments);
    // Proves that the baseline was not simply empty, and that the letters of a foreign name keep
    // their case.
    EXPECT_NE(std::find(after.Comments.begin(), after.Comments.end(), "MixedCase=kept"),
              after.Comments.end());
    EXPECT_TRUE(HaveSameAudio(name, copy));
  }
}

// Tags that other tools wrote, read by show as each engine reads them.
TEST_F(LoopEngineExportTest, ShowReadsTagsOtherToolsWroteAsEachEngine) {
  ASSERT_TRUE(WriteEncodedNoise("plain.ogg"));
  ASSERT_TRUE(
      RunFfmpeg("-i plain.ogg -c copy -metadata LoopStart=11025 -metadata LOOPLENGTH=66150 mixed.ogg"));
  // A start of 0 splits the engines: RPG Maker plays 0 to 66150, mkxp-z does not loop at all.
  ASSERT_TRUE(RunFfmpeg("-i plain.ogg -c copy -metadata LOOPSTART=0 -metadata LOOPLENGTH=66150 zero.ogg"));
  ASSERT_TRUE(RunFfmpeg("-i plain.ogg -c copy -metadata LOOPSTART=11025 -metadata LOOPEND=77175 ended.ogg"));
  ASSERT_TRUE(
      RunFfmpeg("-i plain.ogg -c copy -metadata LOOPSTART=11025 -metadata LOOPLENGTH=66150 "
                "-metadata LOOPEND=77000 both.ogg"));
  // An Opus copy with the loop's own frames as its tags, as the tool wrote them before it knew
  // SDL_mixer's cut.
  ASSERT_TRUE(WriteEncodedNoise("plain.opus"));
  ASSERT_TRUE(
      RunFfmpeg("-i plain.opus -c copy -metadata LOOPSTART=12000 -metadata LOOPLENGTH=72000 cut.opus"));
  // A WAVE file with a LIST chunk, as ffmpeg writes one, and an id3 chunk beside it.
  std::vector<uint8_t> pcm = MakeNoisePcm16(kFrames, 3);
  // The LIST chunk is there to be passed over: show has to find the id3 chunk beyond it and the
  // data. This file has no smpl chunk, so its tags can agree with the loop file while SDL_mixer
  // still plays no loop.
  std::vector<uint8_t> info = {'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 4, 0, 0, 0, 'L', 'a', 'v', 'f'};
  ASSERT_TRUE(WriteFileBytes(
      "listed.wav",
      MakeWaveForm("RIFF",
                   {MakeChunk("fmt ", MakeFormatBody(WAVE_FORMAT_TAG_PCM, 2, kRate, 4, 16, false)),
                    MakeChunk("LIST", info), MakeChunk("data", pcm),
                    MakeChunk("id3 ", MakeId3Tag(3, {{"TXXX", MakeId3Text("11025", "LOOPSTART")},
                                                     {"TXXX", MakeId3Text("66150", "LOOPLENGTH")}}))})));
  WriteLoopSectionFile(kMidSection);
  // The line's ending for an engine that plays the loop file's loop exactly: 11025 / 44100 = 0.250
  // s and 77175 / 44100 = 1.750 s.
  const std::string agrees = "frames 11025 to 77175 (0:00.250 to 0:01.750), agrees with the loop file";
  // The differences are engine minus loop file. In mixed.ogg RPG Maker misses LoopStart and begins
  // at 0, so its end is 66150 and both ends differ by -11025. In cut.opus the end 84000 is 168
  // frames before the packet end 84168, the cut is 4 x 168 = 672, and the loop wraps at 83496,
  // which is 504 early.
  const struct {
    const char* File;
    std::vector<std::string> Lines;
  } cases[] = {
      {"mixed.ogg",
       {"  RPG Maker MV/MZ: frames 0 to 66150 (0:00.000 to 0:01.500), it reads LoopStart only in the case "
        "LOOPSTART, differs from the loop file by -11025 frames at the start, -11025 at the end",
        "  mkxp-z: no loop: it reads LoopStart only in the case LOOPSTART", "  SDL_mixer: " + agrees}},
      {"zero.ogg",
       {"  mkxp-z: no loop: a loop start or length of 0 turns looping off",
        "  RPG Maker MV/MZ: frames 0 to 66150 (0:00.000 to 0:01.500), differs from the loop file by -11025 "
        "frames "
        "at the start, -11025 at the end"}},
      {"ended.ogg",
       {"  mkxp-z: no loop: no LOOPLENGTH (LOOPEND is not read)",
        "  vgmstream: frames 11025 to 88200 (0:00.250 to 0:02.000), it reads LOOPEND only in the case "
        "LoopEnd, "
        "differs from the loop file by +0 frames at the start, +11025 at the end",
        "  SDL_mixer: " + agrees}},
      {"cut.opus",
       {"  SDL_mixer: frames 12000 to 83496 (0:00.250 to 0:01.739), its tags end the loop at frame 84000, "
        "but "
        "SDL_mixer 2.6 cuts the Opus packet that runs past the end by the overrun counted in bytes (4 times "
        "the "
        "frames), so it wraps 504 frames early, differs from the loop file by +0 frames at the start, -504 "
        "at the "
        "end",
        "  vgmstream: no loop: it reads LOOPSTART only in the case LoopStart"}},
      {"both.ogg",
       {"LOOPLENGTH and LOOPEND disagree: the loop ends at frame 77175 by LOOPLENGTH, at 77000 by LOOPEND",
        "  RPG Maker MV/MZ: " + agrees}},
      {"listed.wav", {"WAVE id3 chunk: agrees with the loop file", "  SDL_mixer: no loop: no smpl loop"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    ToolRun run = RunLoopToolBinary(std::string("show ") + c.File);
    // Does not stop the test, so a wrong status still lets the missing lines be reported.
    EXPECT_EQ(run.Status, 0) << run.Err;
    // The newline added to each expected text ties it to the end of its line, so a further note
    // after it fails. The start is left open, and lines that are not listed are ignored.
    for (const std::string& line : c.Lines)
      EXPECT_NE(run.Out.find(line + "\n"), std::string::npos) << line << "\n" << run.Out;
  }
}

}  // namespace
