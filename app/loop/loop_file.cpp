// Reading "spectrum loop time.csv" into the six loop-section values, and turning them into the
// loop start and end in milliseconds.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>

#include "app/loop/loop_file.h"

enum { LOOP_SECTION_CHUNK_BYTES = 4096 };

static LoopFileStatus LastLoopFileStatus = {LOOP_FILE_READ, 0};

// One opening of the file, read a chunk at a time; `Failed` ends every later read of it.
struct LoopSectionReader {
  int Fd;
  bool Failed;
  int Length;
  int Position;
  int64_t Consumed;
  unsigned char Chunk[LOOP_SECTION_CHUNK_BYTES];
};

// Opens the file for reading only; anything but a regular file (a FIFO, a directory, a device)
// is refused before a byte is read, so that the read can neither block nor run on for ever.
static int OpenLoopSectionFile(void) {
  int fd = open(LOOP_SECTION_FILE_NAME, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    LastLoopFileStatus = {errno == ENOENT ? LOOP_FILE_MISSING : LOOP_FILE_UNREADABLE, errno};
    return -1;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    LastLoopFileStatus = {LOOP_FILE_NOT_REGULAR, 0};
    close(fd);
    return -1;
  }
  return fd;
}

// The next byte without taking it, or -1 at the end of the file, a read error or the read limit.
static int PeekLoopSectionByte(LoopSectionReader* reader) {
  if (reader->Position < reader->Length) return reader->Chunk[reader->Position];
  int64_t room = LOOP_SECTION_READ_LIMIT - reader->Consumed;
  if (room <= 0) return -1;
  size_t want = room < LOOP_SECTION_CHUNK_BYTES ? (size_t)room : sizeof reader->Chunk;
  ssize_t got;
  do {
    got = read(reader->Fd, reader->Chunk, want);
  } while (got < 0 && errno == EINTR);
  if (got < 0) LastLoopFileStatus = {LOOP_FILE_UNREADABLE, errno};
  if (got <= 0) return -1;
  reader->Length = (int)got;
  reader->Position = 0;
  reader->Consumed += got;
  return reader->Chunk[0];
}

static bool IsLoopSectionSpace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads one value into `field`: a number sets it, text that is no number sets 0, and a read
// that finds the opening failed or at its end leaves it as it was.
static void ReadLoopSectionValue(LoopSectionReader* reader, int32_t* field) {
  if (reader->Failed) return;
  int c = PeekLoopSectionByte(reader);
  while (c >= 0 && IsLoopSectionSpace(c)) {
    reader->Position++;
    c = PeekLoopSectionByte(reader);
  }
  if (c < 0) {
    reader->Failed = true;
    return;
  }
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    reader->Position++;
    c = PeekLoopSectionByte(reader);
  }
  // The magnitude stops growing once it is past every 32-bit value, so any run of digits is safe.
  const uint64_t beyondRange = (uint64_t)INT32_MAX + 2;
  uint64_t magnitude = 0;
  bool anyDigit = false;
  while (c >= '0' && c <= '9') {
    anyDigit = true;
    if (magnitude < beyondRange) magnitude = magnitude * 10 + (uint64_t)(c - '0');
    reader->Position++;
    c = PeekLoopSectionByte(reader);
  }
  if (!anyDigit) {
    *field = 0;
    reader->Failed = true;
  } else if (!negative && magnitude > (uint64_t)INT32_MAX) {
    *field = INT32_MAX;
    reader->Failed = true;
  } else if (negative && magnitude > (uint64_t)INT32_MAX + 1) {
    *field = INT32_MIN;
    reader->Failed = true;
  } else {
    *field = negative ? (int32_t)(-(int64_t)magnitude) : (int32_t)magnitude;
  }
}

int ReadLoopSectionFile(LoopSection* section) {
  LastLoopFileStatus = {LOOP_FILE_READ, 0};
  LoopSectionReader reader;
  reader.Fd = OpenLoopSectionFile();
  reader.Failed = reader.Fd < 0;
  reader.Length = 0;
  reader.Position = 0;
  reader.Consumed = 0;
  int32_t* fields[] = {&section->StartMinutes, &section->StartSeconds, &section->StartMilliseconds,
                       &section->EndMinutes,   &section->EndSeconds,   &section->EndMilliseconds};
  for (int32_t* field : fields) ReadLoopSectionValue(&reader, field);
  return reader.Fd;
}

void CloseLoopSectionFile(int opening) {
  if (opening >= 0) close(opening);
}

LoopFileStatus GetLoopSectionFileStatus(void) { return LastLoopFileStatus; }

// Sums minutes, seconds and milliseconds in wrapping 32-bit arithmetic, as the file's values
// have always been combined; the result is then sign-extended.
static int64_t SumLoopTime(int32_t minutes, int32_t seconds, int32_t milliseconds) {
  uint32_t sum = ((uint32_t)minutes * 60u + (uint32_t)seconds) * 1000u + (uint32_t)milliseconds;
  return (int64_t)(int32_t)sum;
}

void ComputeLoopSectionBounds(LoopSection* section, int64_t totalMs) {
  int64_t start = SumLoopTime(section->StartMinutes, section->StartSeconds, section->StartMilliseconds);
  int64_t end = SumLoopTime(section->EndMinutes, section->EndSeconds, section->EndMilliseconds);
  if (start >= totalMs) start = 0;
  if (end >= totalMs) end = totalMs;
  section->LoopStartMs = start;
  section->LoopEndMs = end;
}
