// The engines' own readings of a loop tag's text, each after the code that reads it: the
// regular expression of RPG Maker's WebAudio, the strtol of mkxp-z and vgmstream, SDL_mixer's
// _Mix_ParseTime (src/utils.c) and ZMusic's S_ParseTimeTag.
#include "tools/loop/tags/internal/engine_values.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "tools/loop/tags/loop_tags.h"

namespace {

// Past this a count is no file's frame, and sums of two stay inside 64 bits.
constexpr int64_t kBeyondAnyFile = static_cast<int64_t>(1) << 52;

int64_t Bound(long long value) {
  return value > kBeyondAnyFile ? kBeyondAnyFile : value < -kBeyondAnyFile ? -kBeyondAnyFile : value;
}

// `count` x `rate`, bounded; `count` is not negative.
int64_t ScaleBounded(int64_t count, uint32_t rate) {
  return rate != 0 && count > kBeyondAnyFile / rate ? kBeyondAnyFile : count * rate;
}

// Another sexagesimal part added to `seconds`, bounded.
int64_t AddTimePart(int64_t seconds, long part) { return Bound(ScaleBounded(seconds, 60) + Bound(part)); }

// _Mix_ParseTime: without a colon strtoll; with one, each part before a ':' or '.' by atoi
// (a negative part gives -1), seconds times the rate, and the fraction from the '.' on by atof,
// times the rate and cut to a whole frame.
int64_t ParseSdlTime(const char* text, uint32_t rate) {
  if (strchr(text, ':') == nullptr) return Bound(strtoll(text, nullptr, 10));
  int64_t seconds = 0;
  const char* part = text;
  for (const char* p = text; *p != '\0'; p++) {
    if (*p != '.' && *p != ':') continue;
    long value = strtol(part, nullptr, 10);
    if (value < 0) return -1;
    seconds = AddTimePart(seconds, value);
    part = p + 1;
    if (*p == '.') {
      double fraction = atof(p) * rate;
      return Bound(ScaleBounded(seconds, rate) +
                   (fraction < kBeyondAnyFile ? static_cast<int64_t>(fraction) : kBeyondAnyFile));
    }
  }
  long value = strtol(part, nullptr, 10);
  if (value < 0) return -1;
  return ScaleBounded(AddTimePart(seconds, value), rate);
}

// S_ParseTimeTag: digits are a sample count; with colons up to hours and a '.', a time whose
// first three decimals count, in milliseconds, then scaled to the rate and floored. Anything
// else, or a fourth part, and the tag is not read.
bool ParseZMusicTime(const char* text, uint32_t rate, int64_t* frames) {
  int64_t parts[3] = {0, 0, 0};
  int part = 0, msDigits = 0;
  int64_t ms = 0;
  bool samples = true, inMs = false;
  for (const char* p = text; *p != '\0'; p++) {
    if (isdigit(static_cast<unsigned char>(*p)) && inMs) {
      if (msDigits < 3) ms += (*p - '0') * (msDigits == 0 ? 100 : msDigits == 1 ? 10 : 1);
      msDigits++;
    } else if (isdigit(static_cast<unsigned char>(*p))) {
      parts[part] = Bound(parts[part] * 10 + (*p - '0'));
    } else if (*p == ':' && !inMs && part < 2) {
      samples = false;
      part++;
    } else if (*p == '.' && !samples && !inMs) {
      inMs = true;
    } else {
      return false;
    }
  }
  if (samples) {
    *frames = parts[0];
    return true;
  }
  int64_t seconds = 0;
  for (int i = 0; i <= part; i++) seconds = AddTimePart(seconds, static_cast<long>(parts[i]));
  *frames = Bound(ScaleBounded(seconds, rate) + ms * rate / 1000);
  return true;
}

}  // namespace

EngineValueResult ReadEngineValue(EngineValueForm form, const char* label, const char* text,
                                  uint32_t sampleRate, int64_t* frames, char* problem) {
  char reason[LOOP_TAG_PROBLEM_BYTES];
  switch (form) {
    case ENGINE_VALUE_SAMPLES:
      if (!isdigit(static_cast<unsigned char>(text[0])) || strspn(text, "0123456789") != strlen(text)) {
        snprintf(problem, ENGINE_VALUE_PROBLEM_BYTES, "%s is read only as digits", label);
        return ENGINE_VALUE_REFUSED;
      }
      [[fallthrough]];
    case ENGINE_VALUE_TAG:
      if (ParseTagFrames(label, text, sampleRate, frames, reason)) return ENGINE_VALUE_READ;
      snprintf(problem, ENGINE_VALUE_PROBLEM_BYTES, "%s", reason);
      return ENGINE_VALUE_REFUSED;
    case ENGINE_VALUE_DIGITS:
      if (!isdigit(static_cast<unsigned char>(text[0]))) return ENGINE_VALUE_NOT_READ;
      *frames = Bound(strtoll(text, nullptr, 10));
      return ENGINE_VALUE_READ;
    case ENGINE_VALUE_NUMBER: *frames = Bound(strtoll(text, nullptr, 10)); return ENGINE_VALUE_READ;
    case ENGINE_VALUE_SDL_TIME: *frames = ParseSdlTime(text, sampleRate); return ENGINE_VALUE_READ;
    case ENGINE_VALUE_ZMUSIC_TIME:
      return ParseZMusicTime(text, sampleRate, frames) ? ENGINE_VALUE_READ : ENGINE_VALUE_NOT_READ;
  }
  return ENGINE_VALUE_NOT_READ;
}
