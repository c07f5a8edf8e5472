// The engine table and the two things done with a row: reading the loop it plays from a file's
// fields, and planning the fields that make it play a given loop.
#include "tools/loop/tags/loop_engines.h"

#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "tools/loop/tags/internal/engine_values.h"
#include "tools/loop/tags/internal/sdl_opus_wrap.h"
#include "tools/loop/tags/loop_tags.h"

namespace {

const unsigned kSdlFlags = ENGINE_ANY_CASE | ENGINE_SEPARATOR_DROPPED | ENGINE_LENGTH_AS_NUMBER |
                           ENGINE_NO_START_IS_ZERO | ENGINE_LAST_OF_END_AND_LENGTH;
const unsigned kZMusicFlags =
    ENGINE_ANY_CASE | ENGINE_NO_START_IS_ZERO | ENGINE_NO_END_IS_THE_END | ENGINE_END_CLAMPED;

}  // namespace

// Of two fields of one name, every row below takes the last: each of these engines reads the
// fields in turn and keeps what it read last (Godot reads no fields). The tool's own reading
// takes the first (FindLoopTagField), which is what it writes and imports.
const LoopEngine kLoopEngines[] = {
    // The tool's own form: LOOPSTART and LOOPLENGTH everywhere, and a smpl loop in WAVE files.
    {"generic",
     "generic",
     {{TAG_CONTAINER_OGG_VORBIS, {"LOOPSTART"}, {"LOOPLENGTH"}, {}, ENGINE_VALUE_TAG, ENGINE_ANY_CASE},
      {TAG_CONTAINER_OGG_OPUS, {"LOOPSTART"}, {"LOOPLENGTH"}, {}, ENGINE_VALUE_TAG, ENGINE_ANY_CASE},
      {TAG_CONTAINER_FLAC, {"LOOPSTART"}, {"LOOPLENGTH"}, {}, ENGINE_VALUE_TAG, ENGINE_ANY_CASE},
      {TAG_CONTAINER_MP3, {"LOOPSTART"}, {"LOOPLENGTH"}, {}, ENGINE_VALUE_TAG, ENGINE_ANY_CASE},
      {TAG_CONTAINER_WAVE, {"LOOPSTART"}, {"LOOPLENGTH"}, {}, ENGINE_VALUE_TAG, ENGINE_ANY_CASE}},
     5,
     ENGINE_SMPL_LAST_FRAME,
     {TAG_CONTAINER_OGG_VORBIS, TAG_CONTAINER_OGG_OPUS, TAG_CONTAINER_FLAC, TAG_CONTAINER_MP3,
      TAG_CONTAINER_WAVE},
     false},
    // RPG Maker MV (rpg_core.js of corescript 1.6) and MZ (rmmz_core.js 1.x),
    // WebAudio._readLoopComments and _readMetaData: the comment packet searched with
    // /LOOPSTART=([0-9]+)/ and /LOOPLENGTH=([0-9]+)/, upper case, the digits right after the "=";
    // a loop needs a length above 0, and without LOOPSTART it starts at 0. Every comment is
    // searched in turn, so the last match counts.
    {"rpgmaker",
     "RPG Maker MV/MZ",
     {{TAG_CONTAINER_OGG_VORBIS,
       {"LOOPSTART"},
       {"LOOPLENGTH"},
       {},
       ENGINE_VALUE_DIGITS,
       ENGINE_NO_START_IS_ZERO}},
     1,
     ENGINE_SMPL_NONE,
     {TAG_CONTAINER_OGG_VORBIS},
     true},
    // mkxp-z (master of 2023), src/audio/vorbissource.cpp: LOOPSTART and LOOPLENGTH compared
    // with strcmp and read with strtol; the loop is valid only when both are non-zero. The
    // comments are read in turn, the last of a name counting.
    {"mkxp",
     "mkxp-z",
     {{TAG_CONTAINER_OGG_VORBIS,
       {"LOOPSTART"},
       {"LOOPLENGTH"},
       {},
       ENGINE_VALUE_NUMBER,
       ENGINE_ZERO_START_OFF}},
     1,
     ENGINE_SMPL_NONE,
     {TAG_CONTAINER_OGG_VORBIS},
     true},
    // SDL_mixer 2.6.2 as Debian 12 ships it, src/codecs/music_ogg.c, music_opus.c and
    // music_flac.c: names without case, a "_" or "-" after LOOP dropped; LOOPSTART (0 when
    // missing) with LOOPEND or LOOPLENGTH, whichever comes last; the start and the end through
    // _Mix_ParseTime, the length through strtoll alone; a loop past the end dropped. Its Opus
    // reader cuts the packet that runs past the loop end by the overrun counted in bytes, and
    // wraps early (the later versions in public view keep it). music_wav.c reads the first smpl
    // loop's end as its last frame. The comments are read in turn, the last of a name counting.
    {"sdl",
     "SDL_mixer",
     {{TAG_CONTAINER_OGG_VORBIS,
       {"LOOPSTART"},
       {"LOOPLENGTH"},
       {"LOOPEND"},
       ENGINE_VALUE_SDL_TIME,
       kSdlFlags},
      {TAG_CONTAINER_OGG_OPUS,
       {"LOOPSTART"},
       {"LOOPLENGTH"},
       {"LOOPEND"},
       ENGINE_VALUE_SDL_TIME,
       kSdlFlags | ENGINE_OPUS_CUT_IN_BYTES},
      {TAG_CONTAINER_FLAC, {"LOOPSTART"}, {"LOOPLENGTH"}, {"LOOPEND"}, ENGINE_VALUE_SDL_TIME, kSdlFlags}},
     3,
     ENGINE_SMPL_LAST_FRAME,
     {TAG_CONTAINER_OGG_VORBIS, TAG_CONTAINER_FLAC, TAG_CONTAINER_WAVE},
     true},
    // vgmstream at the source of 2024, src/meta/ogg_vorbis.c (a start of LOOPSTART, LOOP_START,
    // LoopStart or loop_start with LOOPLENGTH, which wins, or LOOP_END, LoopEnd or loop_end;
    // LOOPEND is not read; no end runs to the end of the file, one past it stops there),
    // src/meta/ogg_opus.c (LOOP_START or LoopStart with LOOP_END or LoopEnd), each value through
    // atol, names in their case; src/meta/riff.c (a smpl chunk of one loop, its end the last
    // frame unless it equals the file's length). The comments are read in turn, the last of a
    // name counting.
    {"vgmstream",
     "vgmstream",
     {{TAG_CONTAINER_OGG_VORBIS,
       {"LOOPSTART", "LOOP_START", "LoopStart", "loop_start"},
       {"LOOPLENGTH"},
       {"LOOP_END", "LoopEnd", "loop_end"},
       ENGINE_VALUE_NUMBER,
       ENGINE_NO_START_IS_ZERO | ENGINE_NO_END_IS_THE_END | ENGINE_END_CLAMPED},
      {TAG_CONTAINER_OGG_OPUS,
       {"LOOP_START", "LoopStart"},
       {},
       {"LOOP_END", "LoopEnd"},
       ENGINE_VALUE_NUMBER,
       0}},
     2,
     ENGINE_SMPL_LAST_FRAME_OR_DATA,
     {TAG_CONTAINER_OGG_VORBIS, TAG_CONTAINER_OGG_OPUS, TAG_CONTAINER_WAVE},
     true},
    // Godot 4, editor/import/resource_importer_wav.cpp, the "detect from WAV" loop import: the
    // first smpl loop's end taken as the first frame after the loop.
    {"godot", "Godot 4", {}, 0, ENGINE_SMPL_NEXT_FRAME, {TAG_CONTAINER_WAVE}, true},
    // The ZDoom family (GZDoom, through ZMusic's FindLoopTags and SndFileSong, source of 2023):
    // LOOP_START and LOOP_END of Ogg Vorbis and FLAC comments in any case, sample counts or
    // times with a colon to the millisecond; one without the other starts at 0 or runs to the
    // end, and an end past the file's stops there. The comments are read in turn, the last of a
    // name counting.
    {"zdoom",
     "ZDoom family",
     {{TAG_CONTAINER_OGG_VORBIS, {"LOOP_START"}, {}, {"LOOP_END"}, ENGINE_VALUE_ZMUSIC_TIME, kZMusicFlags},
      {TAG_CONTAINER_FLAC, {"LOOP_START"}, {}, {"LOOP_END"}, ENGINE_VALUE_ZMUSIC_TIME, kZMusicFlags}},
     2,
     ENGINE_SMPL_NONE,
     {TAG_CONTAINER_OGG_VORBIS, TAG_CONTAINER_FLAC},
     true},
    // Xash3D FWGS, as its Documentation/extensions/mp3-loops.md states it: an ID3v2.3 or 2.4
    // TXXX frame LOOP_START or LOOPSTART in samples, the loop running on to the end of the file.
    // Its documentation names no precedence; the last frame is taken, as the other rows do.
    {"xash",
     "Xash3D",
     {{TAG_CONTAINER_MP3, {"LOOP_START", "LOOPSTART"}, {}, {}, ENGINE_VALUE_SAMPLES, ENGINE_START_ONLY}},
     1,
     ENGINE_SMPL_NONE,
     {TAG_CONTAINER_MP3},
     true},
};
const int kLoopEngineCount = static_cast<int>(sizeof kLoopEngines / sizeof kLoopEngines[0]);

const LoopEngine* FindLoopEngine(const char* name) {
  for (const LoopEngine& engine : kLoopEngines)
    if (strcmp(engine.Name, name) == 0) return &engine;
  return nullptr;
}

namespace {

const EngineFieldRule* FindRule(const LoopEngine* engine, TagContainer container) {
  for (int i = 0; i < engine->RuleCount; i++)
    if (engine->Rules[i].Container == container) return &engine->Rules[i];
  return nullptr;
}

// "Ogg Vorbis, FLAC or WAVE": the containers of a list.
std::string NameContainers(const TagContainer* list) {
  int count = 0;
  while (count < ENGINE_RULE_LIMIT && list[count] != TAG_CONTAINER_OTHER) count++;
  std::string text;
  for (int i = 0; i < count; i++)
    text += std::string(i == 0 ? "" : i + 1 == count ? " or " : ", ") + NameTagContainer(list[i]);
  return text;
}

// Adds a note to the loop's reason, after any before it.
__attribute__((format(printf, 2, 3))) void AddNote(EngineLoop* loop, const char* format, ...) {
  size_t used = strlen(loop->Reason);
  if (used > 0 && used + 2 < sizeof loop->Reason) {
    memcpy(loop->Reason + used, ", ", 3);
    used += 2;
  }
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(loop->Reason + used, sizeof loop->Reason - used, format, arguments);
  va_end(arguments);
}

// A field's name as the engine compares it: with the separator dropped, LOOP_START is LOOPSTART.
std::string GetComparedName(const std::string& key, unsigned flags) {
  if ((flags & ENGINE_SEPARATOR_DROPPED) != 0 && key.size() > 4 && strncasecmp(key.c_str(), "LOOP", 4) == 0 &&
      (key[4] == '_' || key[4] == '-'))
    return key.substr(0, 4) + key.substr(5);
  return key;
}

// The name of `names` that `key` is, in any case where `anyCase`, or null.
const char* MatchName(const std::string& key, const char* const* names, bool anyCase) {
  for (int i = 0; i < ENGINE_NAME_LIMIT && names[i] != nullptr; i++)
    if (anyCase ? strcasecmp(key.c_str(), names[i]) == 0 : key == names[i]) return names[i];
  return nullptr;
}

// The last field of one of `names`, as the engines read every field in turn; its index in `at`.
const TagField* FindLastField(const TagFile* file, const EngineFieldRule* rule, const char* const* names,
                              int* at) {
  const TagField* found = nullptr;
  for (size_t i = 0; i < file->Fields.size(); i++)
    if (MatchName(GetComparedName(file->Fields[i].Key, rule->Flags), names,
                  (rule->Flags & ENGINE_ANY_CASE) != 0)) {
      found = &file->Fields[i];
      *at = static_cast<int>(i);
    }
  return found;
}

// The names of the lists in turn, "A, B or C": those a message says the engine looked for.
std::string JoinNames(std::initializer_list<const char* const*> lists) {
  std::vector<const char*> names;
  for (const char* const* list : lists)
    for (int i = 0; i < ENGINE_NAME_LIMIT && list[i] != nullptr; i++) names.push_back(list[i]);
  std::string text;
  for (size_t i = 0; i < names.size(); i++)
    text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + std::string(names[i]);
  return text;
}

// A field the engine would take but for its case: its name and the one it reads, or false.
bool FindMiscased(const TagFile* file, const EngineFieldRule* rule, std::string* key, const char** name) {
  if ((rule->Flags & ENGINE_ANY_CASE) != 0) return false;
  for (const TagField& field : file->Fields) {
    std::string compared = GetComparedName(field.Key, rule->Flags);
    for (const char* const* names : {rule->Starts, rule->Lengths, rule->Ends}) {
      const char* loose = MatchName(compared, names, true);
      if (loose != nullptr && MatchName(compared, names, false) == nullptr) {
        *key = field.Key;
        *name = loose;
        return true;
      }
    }
  }
  return false;
}

// A field's value by the rule: 1 when read, 0 when the engine takes nothing from it, -1 with
// the reason in `loop` when the tool's own reading refuses it.
int ReadFieldValue(const EngineFieldRule* rule, const TagField* field, bool length, uint32_t sampleRate,
                   int64_t* frames, EngineLoop* loop) {
  EngineValueForm form =
      length && (rule->Flags & ENGINE_LENGTH_AS_NUMBER) != 0 ? ENGINE_VALUE_NUMBER : rule->Values;
  char problem[ENGINE_VALUE_PROBLEM_BYTES];
  EngineValueResult result =
      ReadEngineValue(form, field->Key.c_str(), field->Value.c_str(), sampleRate, frames, problem);
  if (result == ENGINE_VALUE_REFUSED) {
    snprintf(loop->Reason, sizeof loop->Reason, "no loop: %s", problem);
    return -1;
  }
  char quoted[QUOTED_TAG_BYTES];
  QuoteTagText(field->Value.c_str(), quoted);
  if (result == ENGINE_VALUE_NOT_READ) {
    AddNote(loop, "it takes nothing from %s=%s", field->Key.c_str(), quoted);
    return 0;
  }
  int64_t own = 0;
  char ignored[LOOP_TAG_PROBLEM_BYTES];
  if (!ParseTagFrames(field->Key.c_str(), field->Value.c_str(), sampleRate, &own, ignored) || own != *frames)
    AddNote(loop, "it reads %s=%s as %lld", field->Key.c_str(), quoted, static_cast<long long>(*frames));
  return 1;
}

// " (LOOPEND is not read)" for a field of an end's spelling that the rule does not read.
std::string DescribeUnreadEnd(const TagFile* file, const EngineFieldRule* rule) {
  for (const TagField& field : file->Fields)
    if ((strcasecmp(field.Key.c_str(), "LOOPEND") == 0 || strcasecmp(field.Key.c_str(), "LOOP_END") == 0) &&
        MatchName(GetComparedName(field.Key, rule->Flags), rule->Ends, true) == nullptr)
      return " (" + field.Key + " is not read)";
  return "";
}

void ReadEngineFields(const EngineFieldRule* rule, const TagFile* file, uint32_t sampleRate,
                      int64_t frameCount, EngineLoop* loop) {
  unsigned flags = rule->Flags;
  int startAt = -1, lengthAt = -1, endAt = -1;
  const TagField* start = FindLastField(file, rule, rule->Starts, &startAt);
  const TagField* length = FindLastField(file, rule, rule->Lengths, &lengthAt);
  const TagField* end = FindLastField(file, rule, rule->Ends, &endAt);
  if ((flags & ENGINE_START_ONLY) != 0) length = end = nullptr;
  int64_t startFrame = 0, lengthFrames = 0, endFrame = 0;
  int haveStart = start != nullptr ? ReadFieldValue(rule, start, false, sampleRate, &startFrame, loop) : 0;
  int haveLength = haveStart >= 0 && length != nullptr
                       ? ReadFieldValue(rule, length, true, sampleRate, &lengthFrames, loop)
                       : 0;
  int haveEnd = haveStart >= 0 && haveLength >= 0 && end != nullptr
                    ? ReadFieldValue(rule, end, false, sampleRate, &endFrame, loop)
                    : 0;
  if (haveStart < 0 || haveLength < 0 || haveEnd < 0) return;
  std::string key;
  const char* name = nullptr;
  bool miscased = FindMiscased(file, rule, &key, &name);
  bool noStart = haveStart == 0 && (flags & ENGINE_NO_START_IS_ZERO) == 0;
  if (noStart || (haveStart == 0 && haveLength == 0 && haveEnd == 0)) {
    if (miscased)
      snprintf(loop->Reason, sizeof loop->Reason, "no loop: it reads %s only in the case %s", key.c_str(),
               name);
    else if (noStart)
      snprintf(loop->Reason, sizeof loop->Reason, "no loop: no %s", JoinNames({rule->Starts}).c_str());
    else
      snprintf(loop->Reason, sizeof loop->Reason, "no loop: no %s%s",
               JoinNames({rule->Starts, rule->Lengths, rule->Ends}).c_str(),
               DescribeUnreadEnd(file, rule).c_str());
    return;
  }
  if (miscased) AddNote(loop, "it reads %s only in the case %s", key.c_str(), name);
  loop->StartFrame = startFrame;
  if ((flags & ENGINE_START_ONLY) != 0) {
    loop->EndFrame = frameCount;
  } else if (haveLength > 0 &&
             (haveEnd == 0 || (flags & ENGINE_LAST_OF_END_AND_LENGTH) == 0 || lengthAt > endAt)) {
    loop->EndFrame = startFrame + lengthFrames;
  } else if (haveEnd > 0) {
    loop->EndFrame = endFrame;
  } else if ((flags & ENGINE_NO_END_IS_THE_END) != 0) {
    loop->EndFrame = frameCount;
    std::string unread = DescribeUnreadEnd(file, rule);
    if (!unread.empty()) AddNote(loop, "%s", unread.substr(2, unread.size() - 3).c_str());
  } else {
    snprintf(loop->Reason, sizeof loop->Reason, "no loop: no %s%s",
             JoinNames({rule->Lengths, rule->Ends}).c_str(), DescribeUnreadEnd(file, rule).c_str());
    return;
  }
  if ((flags & ENGINE_ZERO_START_OFF) != 0 && (loop->StartFrame == 0 || loop->EndFrame == loop->StartFrame)) {
    snprintf(loop->Reason, sizeof loop->Reason, "no loop: a loop start or length of 0 turns looping off");
    return;
  }
  if ((flags & ENGINE_END_CLAMPED) != 0 && loop->EndFrame > frameCount) {
    AddNote(loop, "it stops an end past the file's at the file's end");
    loop->EndFrame = frameCount;
  }
  loop->Loops = true;
}

void ReadEngineSmpl(const LoopEngine* engine, const TagFile* file, int64_t frameCount, EngineLoop* loop) {
  if (file->SampleLoops.empty()) {
    snprintf(loop->Reason, sizeof loop->Reason, "no loop: no smpl loop");
    return;
  }
  if (engine->Smpl == ENGINE_SMPL_LAST_FRAME_OR_DATA && file->SampleLoops.size() > 1) {
    snprintf(loop->Reason, sizeof loop->Reason,
             "no loop: it reads a smpl loop only where it is the only one");
    return;
  }
  const StoredSampleLoop& first = file->SampleLoops.front();
  loop->StartFrame = first.Start;
  bool lastFrame = engine->Smpl == ENGINE_SMPL_LAST_FRAME ||
                   (engine->Smpl == ENGINE_SMPL_LAST_FRAME_OR_DATA && first.StoredEnd != frameCount);
  loop->EndFrame = first.StoredEnd + (lastFrame ? 1 : 0);
  loop->Loops = true;
  if (!lastFrame) snprintf(loop->Reason, sizeof loop->Reason, "its smpl end read one frame off");
}

// SDL_mixer's Opus reader wraps where its cut of the last packet puts the end, not at the end
// its tags give.
void ApplySdlOpusCut(const OpusPacketEnds* packets, EngineLoop* loop) {
  int64_t tagEnd = loop->EndFrame;
  int64_t wrap = FindSdlOpusWrap(packets, loop->StartFrame, tagEnd);
  if (wrap < 0) {
    loop->Loops = false;
    snprintf(loop->Reason, sizeof loop->Reason,
             "no loop it can be told: where it wraps depends on the Opus packets, "
             "which cannot be read");
    return;
  }
  if (wrap <= loop->StartFrame) {
    loop->Loops = false;
    snprintf(loop->Reason, sizeof loop->Reason,
             "no loop: SDL_mixer 2.6 cuts away all of a loop this short at its end and "
             "plays nothing");
    return;
  }
  if (wrap != tagEnd)
    AddNote(
        loop,
        "its tags end the loop at frame %lld, but SDL_mixer 2.6 cuts the Opus packet that runs past the end "
        "by the overrun counted in bytes (%d times the frames), so it wraps %lld frames early",
        static_cast<long long>(tagEnd), packets->Channels * 2, static_cast<long long>(tagEnd - wrap));
  int64_t firstWrap = FindSdlOpusWrap(packets, 0, tagEnd);
  if (firstWrap != wrap) AddNote(loop, "on the first pass at frame %lld", static_cast<long long>(firstWrap));
  loop->EndFrame = wrap;
}

// Says why SDL_mixer cannot wrap an Opus loop at `endFrame`, and which ends near it it can.
void DescribeSdlOpusRefusal(const LoopEngine* engine, const OpusPacketEnds* packets, int64_t startFrame,
                            int64_t endFrame, int64_t frameCount, char* problem) {
  int step = packets->Channels > 0 ? packets->Channels * 2 : 4;
  int64_t below = -1, above = -1;
  for (int64_t d = 1; d <= 2 * step && (below < 0 || above < 0); d++) {
    if (below < 0 && endFrame - d > startFrame && PlanSdlOpusLoopEnd(packets, startFrame, endFrame - d) >= 0)
      below = endFrame - d;
    if (above < 0 && endFrame + d <= frameCount && PlanSdlOpusLoopEnd(packets, startFrame, endFrame + d) >= 0)
      above = endFrame + d;
  }
  int used =
      snprintf(problem, LOOP_EXPORT_PROBLEM_BYTES,
               "SDL_mixer 2.6 cuts the Ogg Opus packet that runs past a loop end by the overrun counted in "
               "bytes, and no loop end it reads makes it wrap before frame %lld: convert it to %s",
               static_cast<long long>(endFrame), NameContainers(engine->ConvertTo).c_str());
  if (used < 0 || used >= LOOP_EXPORT_PROBLEM_BYTES || (below < 0 && above < 0)) return;
  if (below >= 0 && above >= 0)
    snprintf(problem + used, static_cast<size_t>(LOOP_EXPORT_PROBLEM_BYTES - used),
             ", or end the loop at frame %lld or %lld", static_cast<long long>(below),
             static_cast<long long>(above));
  else
    snprintf(problem + used, static_cast<size_t>(LOOP_EXPORT_PROBLEM_BYTES - used),
             ", or end the loop at frame %lld", static_cast<long long>(below >= 0 ? below : above));
}

}  // namespace

void ReadEngineLoop(const LoopEngine* engine, const TagFile* file, uint32_t sampleRate, int64_t frameCount,
                    EngineLoop* loop) {
  loop->Loops = false;
  loop->StartFrame = -1;
  loop->EndFrame = -1;
  loop->Reason[0] = '\0';
  const EngineFieldRule* rule = FindRule(engine, file->Container);
  if (file->Container == TAG_CONTAINER_WAVE && engine->Smpl != ENGINE_SMPL_NONE) {
    ReadEngineSmpl(engine, file, frameCount, loop);
  } else if (rule == nullptr) {
    snprintf(loop->Reason, sizeof loop->Reason, "no loop: it reads no loop from %s",
             NameTagContainer(file->Container));
    return;
  } else {
    ReadEngineFields(rule, file, sampleRate, frameCount, loop);
  }
  if (!loop->Loops) return;
  if (loop->StartFrame < 0 || loop->EndFrame <= loop->StartFrame || loop->EndFrame > frameCount) {
    loop->Loops = false;
    std::string notes = loop->Reason;
    snprintf(loop->Reason, sizeof loop->Reason,
             "no loop: frames %lld to %lld do not lie inside the %lld frames%s%s%s",
             static_cast<long long>(loop->StartFrame), static_cast<long long>(loop->EndFrame),
             static_cast<long long>(frameCount), notes.empty() ? "" : " (", notes.c_str(),
             notes.empty() ? "" : ")");
    return;
  }
  if (rule != nullptr && (rule->Flags & ENGINE_OPUS_CUT_IN_BYTES) != 0)
    ApplySdlOpusCut(&file->OpusPackets, loop);
}

int PlanEngineLoop(const LoopEngine* engine, TagContainer container, const OpusPacketEnds* opus,
                   int64_t startFrame, int64_t endFrame, int64_t frameCount, LoopTagPlan* plan,
                   char* problem) {
  plan->Fields.clear();
  plan->SmplStart = startFrame;
  plan->SmplStoredEnd = engine->Smpl == ENGINE_SMPL_NEXT_FRAME ? endFrame : endFrame - 1;
  const EngineFieldRule* rule = FindRule(engine, container);
  bool smpl = container == TAG_CONTAINER_WAVE && engine->Smpl != ENGINE_SMPL_NONE;
  if (rule == nullptr && !smpl) {
    int used =
        snprintf(problem, LOOP_EXPORT_PROBLEM_BYTES, "%s reads no loop from %s: convert it to %s",
                 engine->Title, NameTagContainer(container), NameContainers(engine->ConvertTo).c_str());
    // What else this loop needs there, where the engine reads only some loops from it.
    LoopTagPlan there;
    char need[LOOP_EXPORT_PROBLEM_BYTES] = "";
    if (used > 0 && used < LOOP_EXPORT_PROBLEM_BYTES &&
        PlanEngineLoop(engine, engine->ConvertTo[0], nullptr, startFrame, endFrame, frameCount, &there,
                       need) != 0)
      snprintf(problem + used, static_cast<size_t>(LOOP_EXPORT_PROBLEM_BYTES - used), "; %s", need);
    return -1;
  }
  if (rule == nullptr) return 0;  // the smpl loop alone
  if ((rule->Flags & ENGINE_ZERO_START_OFF) != 0 && startFrame == 0) {
    snprintf(problem, LOOP_EXPORT_PROBLEM_BYTES,
             "%s turns looping off for a loop start of 0: start the loop at frame 1 instead", engine->Title);
    return -1;
  }
  if ((rule->Flags & ENGINE_START_ONLY) != 0 && endFrame != frameCount) {
    snprintf(
        problem, LOOP_EXPORT_PROBLEM_BYTES,
        "%s reads only a loop start and loops at the end of the file: end the loop at frame %lld, the end",
        engine->Title, static_cast<long long>(frameCount));
    return -1;
  }
  int64_t tagEnd = endFrame;
  if ((rule->Flags & ENGINE_OPUS_CUT_IN_BYTES) != 0 && (opus == nullptr || opus->Ends.empty())) {
    snprintf(
        problem, LOOP_EXPORT_PROBLEM_BYTES,
        "%s wraps an Ogg Opus loop where its packets put the end, and this file's cannot be read: convert it "
        "to %s",
        engine->Title, NameContainers(engine->ConvertTo).c_str());
    return -1;
  }
  if ((rule->Flags & ENGINE_OPUS_CUT_IN_BYTES) != 0) {
    tagEnd = PlanSdlOpusLoopEnd(opus, startFrame, endFrame);
    if (tagEnd < 0) {
      DescribeSdlOpusRefusal(engine, opus, startFrame, endFrame, frameCount, problem);
      return -1;
    }
  }
  plan->Fields.push_back({rule->Starts[0], std::to_string(startFrame)});
  if ((rule->Flags & ENGINE_START_ONLY) != 0) return 0;
  if (rule->Lengths[0] != nullptr)
    plan->Fields.push_back({rule->Lengths[0], std::to_string(tagEnd - startFrame)});
  else plan->Fields.push_back({rule->Ends[0], std::to_string(tagEnd)});
  return 0;
}
