// The engine table and the two things done with a row: reading the loop it plays from a file's
// fields, and planning the fields that make it play a given loop.
#include "tools/loop/tags/loop_engines.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/loop/tags/loop_tags.h"

namespace {

const unsigned kVorbisFlags = ENGINE_ANY_CASE | ENGINE_TIMES;

}  // namespace

const LoopEngine kLoopEngines[] = {
    // The tool's own form: LOOPSTART and LOOPLENGTH everywhere, and a smpl loop in WAVE files.
    {"generic",
     "generic",
     {{TAG_CONTAINER_OGG_VORBIS, "LOOPSTART", nullptr, "LOOPLENGTH", nullptr, nullptr, kVorbisFlags},
      {TAG_CONTAINER_OGG_OPUS, "LOOPSTART", nullptr, "LOOPLENGTH", nullptr, nullptr, kVorbisFlags},
      {TAG_CONTAINER_FLAC, "LOOPSTART", nullptr, "LOOPLENGTH", nullptr, nullptr, kVorbisFlags},
      {TAG_CONTAINER_MP3, "LOOPSTART", nullptr, "LOOPLENGTH", nullptr, nullptr, kVorbisFlags},
      {TAG_CONTAINER_WAVE, "LOOPSTART", nullptr, "LOOPLENGTH", nullptr, nullptr, kVorbisFlags}},
     5,
     ENGINE_SMPL_LAST_FRAME,
     "Ogg Vorbis, Ogg Opus, FLAC, MP3 or WAVE",
     false},
    // RPG Maker MV/MZ, rpg_core.js and rmmz_core.js, WebAudio._readLoopComments and
    // _readMetaData: the comment packet searched for LOOPSTART= and LOOPLENGTH= in upper case,
    // digits only; a loop needs a length.
    {"rpgmaker",
     "RPG Maker MV/MZ",
     {{TAG_CONTAINER_OGG_VORBIS, "LOOPSTART", nullptr, "LOOPLENGTH", nullptr, nullptr, 0}},
     1,
     ENGINE_SMPL_NONE,
     "Ogg Vorbis",
     true},
    // mkxp-z, src/audio/vorbissource.cpp: LOOPSTART and LOOPLENGTH compared with strcmp; the
    // loop is valid only when both are non-zero.
    {"mkxp",
     "mkxp-z",
     {{TAG_CONTAINER_OGG_VORBIS, "LOOPSTART", nullptr, "LOOPLENGTH", nullptr, nullptr,
       ENGINE_ZERO_START_OFF}},
     1,
     ENGINE_SMPL_NONE,
     "Ogg Vorbis",
     true},
    // SDL_mixer 2.6, src/codecs/music_ogg.c, music_opus.c and music_flac.c: names compared
    // without case, LOOPSTART or LOOP_START with LOOPEND, LOOP_END or LOOPLENGTH, whichever of
    // end and length comes last; values through _Mix_ParseTime; a loop past the end dropped.
    // music_wav.c reads the smpl loop's end as its last frame.
    {"sdl",
     "SDL_mixer",
     {{TAG_CONTAINER_OGG_VORBIS, "LOOPSTART", "LOOP_START", "LOOPLENGTH", "LOOPEND", "LOOP_END",
       kVorbisFlags | ENGINE_LAST_OF_END_AND_LENGTH},
      {TAG_CONTAINER_OGG_OPUS, "LOOPSTART", "LOOP_START", "LOOPLENGTH", "LOOPEND", "LOOP_END",
       kVorbisFlags | ENGINE_LAST_OF_END_AND_LENGTH},
      {TAG_CONTAINER_FLAC, "LOOPSTART", "LOOP_START", "LOOPLENGTH", "LOOPEND", "LOOP_END",
       kVorbisFlags | ENGINE_LAST_OF_END_AND_LENGTH}},
     3,
     ENGINE_SMPL_LAST_FRAME,
     "Ogg Vorbis, Ogg Opus, FLAC or WAVE",
     true},
    // vgmstream, src/meta/ogg_vorbis.c (LOOPSTART with LOOPLENGTH; LOOPEND is not read),
    // src/meta/ogg_opus.c (LOOP_START with LOOP_END) and src/meta/riff.c (the smpl end is the
    // last frame, unless it equals the file's length).
    {"vgmstream",
     "vgmstream",
     {{TAG_CONTAINER_OGG_VORBIS, "LOOPSTART", nullptr, "LOOPLENGTH", nullptr, nullptr, 0},
      {TAG_CONTAINER_OGG_OPUS, "LOOP_START", nullptr, nullptr, "LOOP_END", nullptr, 0}},
     2,
     ENGINE_SMPL_LAST_FRAME_OR_DATA,
     "Ogg Vorbis, Ogg Opus or WAVE",
     true},
    // Godot 4, editor/import/resource_importer_wav.cpp, the "detect from WAV" loop import: the
    // smpl end taken as the first frame after the loop.
    {"godot", "Godot 4", {}, 0, ENGINE_SMPL_NEXT_FRAME, "WAVE", true},
    // The ZDoom family (GZDoom, through ZMusic's FindLoopTags): LOOP_START and LOOP_END of Ogg
    // Vorbis and FLAC comments, sample counts or times with a colon.
    {"zdoom",
     "ZDoom family",
     {{TAG_CONTAINER_OGG_VORBIS, "LOOP_START", nullptr, nullptr, "LOOP_END", nullptr, kVorbisFlags},
      {TAG_CONTAINER_FLAC, "LOOP_START", nullptr, nullptr, "LOOP_END", nullptr, kVorbisFlags}},
     2,
     ENGINE_SMPL_NONE,
     "Ogg Vorbis or FLAC",
     true},
    // Xash3D FWGS, engine/common/soundlib/snd_mp3.c: an ID3 TXXX frame LOOP_START or LOOPSTART,
    // the loop running on to the end of the file.
    {"xash",
     "Xash3D",
     {{TAG_CONTAINER_MP3, "LOOP_START", "LOOPSTART", nullptr, nullptr, nullptr, ENGINE_START_ONLY}},
     1,
     ENGINE_SMPL_NONE,
     "MP3",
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

bool IsNamed(const std::string& key, const char* name, bool anyCase) {
  return name != nullptr && (anyCase ? strcasecmp(key.c_str(), name) == 0 : key == name);
}

// The last field of either name, as the engines read every field in turn; its index in `at`.
const TagField* FindLastField(const TagFile* file, const char* name, const char* otherName, bool anyCase,
                              int* at) {
  const TagField* found = nullptr;
  for (size_t i = 0; i < file->Fields.size(); i++)
    if (IsNamed(file->Fields[i].Key, name, anyCase) || IsNamed(file->Fields[i].Key, otherName, anyCase)) {
      found = &file->Fields[i];
      *at = static_cast<int>(i);
    }
  return found;
}

// The name of a field the engine would take but for its case, or null.
const char* FindMiscased(const TagFile* file, const EngineFieldRule* rule) {
  if ((rule->Flags & ENGINE_ANY_CASE) != 0) return nullptr;
  const char* names[] = {rule->Start, rule->OtherStart, rule->Length, rule->End, rule->OtherEnd};
  for (const TagField& field : file->Fields)
    for (const char* name : names)
      if (IsNamed(field.Key, name, true) && !IsNamed(field.Key, name, false)) return field.Key.c_str();
  return nullptr;
}

bool IsDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// A field's value in frames by the rule: false with the reason in `loop`.
bool ParseEngineValue(const TagField* field, const EngineFieldRule* rule, uint32_t sampleRate,
                      int64_t* frames, EngineLoop* loop) {
  if ((rule->Flags & ENGINE_TIMES) == 0 && !IsDigits(field->Value)) {
    snprintf(loop->Reason, sizeof loop->Reason, "no loop: %s is read only as digits", field->Key.c_str());
    return false;
  }
  char problem[LOOP_TAG_PROBLEM_BYTES];
  if (ParseTagFrames(field->Key.c_str(), field->Value.c_str(), sampleRate, frames, problem)) return true;
  snprintf(loop->Reason, sizeof loop->Reason, "no loop: %s", problem);
  return false;
}

void ReadEngineFields(const EngineFieldRule* rule, const TagFile* file, uint32_t sampleRate,
                      int64_t frameCount, EngineLoop* loop) {
  bool anyCase = (rule->Flags & ENGINE_ANY_CASE) != 0;
  int startAt = -1, lengthAt = -1, endAt = -1;
  const TagField* start = FindLastField(file, rule->Start, rule->OtherStart, anyCase, &startAt);
  const TagField* length = FindLastField(file, rule->Length, nullptr, anyCase, &lengthAt);
  const TagField* end = FindLastField(file, rule->End, rule->OtherEnd, anyCase, &endAt);
  const char* miscased = FindMiscased(file, rule);
  if (start == nullptr && miscased != nullptr) {
    snprintf(loop->Reason, sizeof loop->Reason, "no loop: it reads %s only in the case %s", miscased,
             IsNamed(miscased, rule->Start, true) ? rule->Start : rule->Length);
    return;
  }
  if (start == nullptr) {
    snprintf(loop->Reason, sizeof loop->Reason, "no loop: no %s%s%s", rule->Start,
             rule->OtherStart != nullptr ? " or " : "", rule->OtherStart != nullptr ? rule->OtherStart : "");
    return;
  }
  if (!ParseEngineValue(start, rule, sampleRate, &loop->StartFrame, loop)) return;
  if ((rule->Flags & ENGINE_START_ONLY) != 0) {
    loop->EndFrame = frameCount;
  } else if (length != nullptr &&
             (end == nullptr || (rule->Flags & ENGINE_LAST_OF_END_AND_LENGTH) == 0 || lengthAt > endAt)) {
    int64_t frames = 0;
    if (!ParseEngineValue(length, rule, sampleRate, &frames, loop)) return;
    loop->EndFrame = loop->StartFrame + frames;
  } else if (end != nullptr) {
    if (!ParseEngineValue(end, rule, sampleRate, &loop->EndFrame, loop)) return;
  } else {
    bool ignored =
        rule->End == nullptr && FindLastField(file, "LOOPEND", "LOOP_END", true, &endAt) != nullptr;
    snprintf(loop->Reason, sizeof loop->Reason, "no loop: no %s%s%s%s",
             rule->Length != nullptr ? rule->Length : "",
             rule->Length != nullptr && rule->End != nullptr ? " or " : "",
             rule->End != nullptr ? rule->End : "", ignored ? " (LOOPEND is not read)" : "");
    return;
  }
  if ((rule->Flags & ENGINE_ZERO_START_OFF) != 0 &&
      (loop->StartFrame == 0 || loop->EndFrame == loop->StartFrame)) {
    snprintf(loop->Reason, sizeof loop->Reason, "no loop: a loop start or length of 0 turns looping off");
    return;
  }
  loop->Loops = true;
}

void ReadEngineSmpl(const LoopEngine* engine, const TagFile* file, int64_t frameCount, EngineLoop* loop) {
  if (file->SampleLoops.empty()) {
    snprintf(loop->Reason, sizeof loop->Reason, "no loop: no smpl loop");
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
  if (loop->EndFrame <= loop->StartFrame || loop->EndFrame > frameCount) {
    loop->Loops = false;
    snprintf(loop->Reason, sizeof loop->Reason,
             "no loop: frames %lld to %lld do not lie inside the %lld frames",
             static_cast<long long>(loop->StartFrame), static_cast<long long>(loop->EndFrame),
             static_cast<long long>(frameCount));
  }
}

int PlanEngineLoop(const LoopEngine* engine, TagContainer container, int64_t startFrame, int64_t endFrame,
                   int64_t frameCount, LoopTagPlan* plan, char* problem) {
  plan->Fields.clear();
  plan->SmplStart = startFrame;
  plan->SmplStoredEnd = engine->Smpl == ENGINE_SMPL_NEXT_FRAME ? endFrame : endFrame - 1;
  const EngineFieldRule* rule = FindRule(engine, container);
  bool smpl = container == TAG_CONTAINER_WAVE && engine->Smpl != ENGINE_SMPL_NONE;
  if (rule == nullptr && !smpl) {
    snprintf(problem, LOOP_EXPORT_PROBLEM_BYTES, "%s reads no loop from %s: convert it to %s", engine->Title,
             NameTagContainer(container), engine->ConvertTo);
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
  plan->Fields.push_back({rule->Start, std::to_string(startFrame)});
  if ((rule->Flags & ENGINE_START_ONLY) != 0) return 0;
  if (rule->Length != nullptr) plan->Fields.push_back({rule->Length, std::to_string(endFrame - startFrame)});
  else plan->Fields.push_back({rule->End, std::to_string(endFrame)});
  return 0;
}
