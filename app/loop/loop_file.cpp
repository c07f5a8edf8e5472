// Reading "spectrum loop time.csv" into the six loop-section values, turning them into the
// loop start and end in milliseconds, and landing those on the frames a sound loops over.
#include <unistd.h>
#include <cerrno>
#include <cstdint>

#include "app/loop/loop_file.h"
#include "base/frame_time.h"
#include "base/regular_file.h"

enum { LOOP_SECTION_CHUNK_BYTES = 4096 };

static LoopFileStatus LastLoopFileStatus = {LOOP_FILE_READ, 0, 0};

// One opening of the file, read a chunk at a time; `Failed` ends every later read of it.
struct LoopSectionReader {
  int Fd;
  bool Failed;
  bool Cut;  // a digit follows the read limit: the number there is cut
  int Length;
  int Position;
  int64_t Consumed;
  unsigned char Chunk[LOOP_SECTION_CHUNK_BYTES];
};

// Opens the file for reading only; anything but a regular file (a FIFO, a directory, a device)
// is refused before a byte is read, so that the read can neither block nor run on for ever.
static int OpenLoopSectionFile(void) {
  int64_t fileBytes = 0;
  int fd = OpenRegularFile(LOOP_SECTION_FILE_NAME, &fileBytes);
  if (fd == REGULAR_FILE_NOT_REGULAR) LastLoopFileStatus = {LOOP_FILE_NOT_REGULAR, 0, 0};
  else if (fd < 0)
    LastLoopFileStatus = {errno == ENOENT ? LOOP_FILE_MISSING : LOOP_FILE_UNREADABLE, errno, 0};
  return fd < 0 ? -1 : fd;
}

// The next byte without taking it, or -1 at the end of the file, a read error or the read limit.
static int PeekLoopSectionByte(LoopSectionReader* reader) {
  if (reader->Position < reader->Length) return reader->Chunk[reader->Position];
  int64_t room = LOOP_SECTION_READ_LIMIT - reader->Consumed;
  if (room == 0) {
    // One byte past the limit tells a number cut there from one that ends there.
    unsigned char beyond = 0;
    ssize_t more;
    do {
      more = read(reader->Fd, &beyond, 1);
    } while (more < 0 && errno == EINTR);
    reader->Cut = more > 0 && beyond >= '0' && beyond <= '9';
    reader->Consumed++;  // past the limit: asked once
  }
  if (room <= 0) return -1;
  size_t want = room < LOOP_SECTION_CHUNK_BYTES ? static_cast<size_t>(room) : sizeof reader->Chunk;
  ssize_t got;
  do {
    got = read(reader->Fd, reader->Chunk, want);
  } while (got < 0 && errno == EINTR);
  if (got < 0) LastLoopFileStatus = {LOOP_FILE_UNREADABLE, errno, 0};
  if (got <= 0) return -1;
  reader->Length = static_cast<int>(got);
  reader->Position = 0;
  reader->Consumed += got;
  return reader->Chunk[0];
}

static bool IsLoopSectionSpace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Skips white space; the next byte, or -1 at the end of what may be read.
static int SkipLoopSectionSpace(LoopSectionReader* reader) {
  int c = PeekLoopSectionByte(reader);
  while (c >= 0 && IsLoopSectionSpace(c)) {
    reader->Position++;
    c = PeekLoopSectionByte(reader);
  }
  return c;
}

// Takes a run of digits into `magnitude`, which stops at `beyond` + 1 once the run passes
// `beyond`, so that no run can wrap it round; `c` is the byte after the run. False when there
// is no digit.
static bool TakeLoopSectionDigits(LoopSectionReader* reader, int* c, uint64_t beyond, uint64_t* magnitude) {
  *magnitude = 0;
  bool anyDigit = false;
  while (*c >= '0' && *c <= '9') {
    anyDigit = true;
    uint64_t digit = static_cast<uint64_t>(*c - '0');
    if (*magnitude > (beyond - digit) / 10) *magnitude = beyond + 1;
    else *magnitude = *magnitude * 10 + digit;
    reader->Position++;
    *c = PeekLoopSectionByte(reader);
  }
  return anyDigit;
}

// Reads one value into `field`: a number sets it, text that is no number sets 0, and a read
// that finds the opening failed or at its end leaves it as it was, as does a number the read
// limit cuts. True when the value was taken.
static bool ReadLoopSectionValue(LoopSectionReader* reader, int32_t* field) {
  if (reader->Failed) return false;
  int c = SkipLoopSectionSpace(reader);
  if (c < 0) {
    reader->Failed = true;
    return false;
  }
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    reader->Position++;
    c = PeekLoopSectionByte(reader);
  }
  const uint64_t beyondRange = static_cast<uint64_t> INT32_MAX + 2;
  uint64_t magnitude = 0;
  bool anyDigit = TakeLoopSectionDigits(reader, &c, beyondRange, &magnitude);
  bool taken = false;
  if (c < 0 && reader->Cut) {
    // What the limit cut is not what the file says: the value is missing.
  } else if (!anyDigit) {
    *field = 0;
  } else if (!negative && magnitude > static_cast<uint64_t> INT32_MAX) {
    *field = INT32_MAX;
  } else if (negative && magnitude > static_cast<uint64_t> INT32_MAX + 1) {
    *field = INT32_MIN;
  } else {
    *field =
        negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
    taken = true;
  }
  if (!taken) reader->Failed = true;
  return taken;
}

// Frames past this are no sound's, and keep every product with a rate inside 128 bits.
static const uint64_t kMostLoopSectionFrame = static_cast<uint64_t>(1) << 62;

// Reads one frame of the pair: white space, then digits ending at white space or the end of
// the file. False for anything else.
static bool ReadLoopSectionFrame(LoopSectionReader* reader, int64_t* frame) {
  int c = SkipLoopSectionSpace(reader);
  uint64_t magnitude = 0;
  if (!TakeLoopSectionDigits(reader, &c, kMostLoopSectionFrame, &magnitude)) return false;
  if (magnitude > kMostLoopSectionFrame || (c < 0 && reader->Cut) || (c >= 0 && !IsLoopSectionSpace(c)))
    return false;
  *frame = static_cast<int64_t>(magnitude);
  return true;
}

// Reads "frames START END" after the six values: true when the line is there as it should be.
static bool ReadLoopSectionFrames(LoopSectionReader* reader, int64_t* start, int64_t* end) {
  int c = SkipLoopSectionSpace(reader);
  for (const char* word = "frames"; *word != '\0'; word++) {
    if (c != *word) return false;
    reader->Position++;
    c = PeekLoopSectionByte(reader);
  }
  if (c < 0 || !IsLoopSectionSpace(c)) return false;
  return ReadLoopSectionFrame(reader, start) && ReadLoopSectionFrame(reader, end);
}

int ReadLoopSectionFile(LoopSection* section) {
  LastLoopFileStatus = {LOOP_FILE_READ, 0, 0};
  LoopSectionReader reader;
  reader.Fd = OpenLoopSectionFile();
  reader.Failed = reader.Fd < 0;
  reader.Cut = false;
  reader.Length = 0;
  reader.Position = 0;
  reader.Consumed = 0;
  int32_t* fields[] = {&section->StartMinutes, &section->StartSeconds, &section->StartMilliseconds,
                       &section->EndMinutes,   &section->EndSeconds,   &section->EndMilliseconds};
  bool allTaken = true;
  for (int32_t* field : fields) {
    bool taken = ReadLoopSectionValue(&reader, field);
    LastLoopFileStatus.ValuesRead += taken ? 1 : 0;
    allTaken = taken && allTaken;
  }
  int64_t start = 0, end = 0;
  section->FramesRead = allTaken && ReadLoopSectionFrames(&reader, &start, &end);
  section->FramesStart = section->FramesRead ? start : 0;
  section->FramesEnd = section->FramesRead ? end : 0;
  return reader.Fd;
}

void CloseLoopSectionFile(int opening) {
  if (opening >= 0) close(opening);
}

LoopFileStatus GetLoopSectionFileStatus(void) { return LastLoopFileStatus; }

// Sums minutes, seconds and milliseconds in wrapping 32-bit arithmetic, as the file's values
// have always been combined; the result is then sign-extended.
static int64_t SumLoopTime(int32_t minutes, int32_t seconds, int32_t milliseconds) {
  uint32_t sum = (static_cast<uint32_t>(minutes) * 60u + static_cast<uint32_t>(seconds)) * 1000u +
                 static_cast<uint32_t>(milliseconds);
  return static_cast<int64_t>(static_cast<int32_t>(sum));
}

void ComputeLoopSectionBounds(LoopSection* section, int64_t totalMs) {
  int64_t start = SumLoopTime(section->StartMinutes, section->StartSeconds, section->StartMilliseconds);
  int64_t end = SumLoopTime(section->EndMinutes, section->EndSeconds, section->EndMilliseconds);
  if (start >= totalMs) start = 0;
  if (end >= totalMs) end = totalMs;
  section->LoopStartMs = start;
  section->LoopEndMs = end;
}

bool HasLoopSectionFrames(const LoopSection* section, uint32_t sampleRate, int64_t frameCount) {
  if (!section->FramesRead || sampleRate == 0) return false;
  int64_t start = section->FramesStart, end = section->FramesEnd;
  if (start >= end || start >= frameCount || end > frameCount) return false;
  // The start as the six values give it, before the clamp that turns one past the data into 0.
  int64_t startSum = SumLoopTime(section->StartMinutes, section->StartSeconds, section->StartMilliseconds);
  if (startSum != section->LoopStartMs || ConvertFramesToMs(start, sampleRate) != startSum) return false;
  int64_t totalMs = ConvertFramesToMs(frameCount, sampleRate);
  // An end at the end of the data matches an end the clamp brought back to the total time.
  if (end == frameCount && section->LoopEndMs == totalMs) return true;
  int64_t endMs = ConvertEndFramesToMs(end, sampleRate);
  if (endMs == section->LoopEndMs) return true;
  // An end in the data's last, partial millisecond rounds up past the total time, to which the
  // clamp brings the end back: there the six values must give that rounded-up end themselves.
  int64_t endSum = SumLoopTime(section->EndMinutes, section->EndSeconds, section->EndMilliseconds);
  return section->LoopEndMs == totalMs && endSum == endMs;
}

void LandLoopSectionFrames(const LoopSection* section, uint32_t sampleRate, int64_t frameCount,
                           int64_t* startFrame, int64_t* endFrame) {
  bool frames = HasLoopSectionFrames(section, sampleRate, frameCount);
  *startFrame = frames ? section->FramesStart : LandLoopStartMs(section->LoopStartMs, sampleRate, frameCount);
  int64_t end = frameCount;
  if (frames) end = section->FramesEnd;
  else if (section->LoopEndMs > section->LoopStartMs)
    end = LandLoopEndMs(section->LoopEndMs, sampleRate, frameCount);
  *endFrame = ResolveLoopWrapFrame(*startFrame, end, frameCount);
}
