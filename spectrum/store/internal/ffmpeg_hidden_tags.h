// The tags FFmpeg is kept from reading: the ID3v2 tags before a file's audio, and the comment
// and picture blocks of a FLAC stream. FFmpeg turns each tag into an entry of a dictionary
// that it searches whole for every new one, so a block of many tags would take time growing
// with the square of their count; none of them changes what the audio decodes to.
#pragma once

#include <cstdint>

// Where a file's audio begins once the ID3v2 tags before it are passed over, to the byte where
// FFmpeg would go on reading after them: 0 when there are none, at most `fileBytes`.
int64_t FindAudioAfterId3Tags(int fd, int64_t fileBytes);

// A walk along the metadata blocks of a FLAC stream that begins `Start` bytes into the file,
// in positions counted from there.
struct FlacBlockWalk {
  int Fd;
  int64_t Start;
  int64_t Bytes;       // of the stream, from Start to the file's end
  int64_t Next;        // the next block header not yet looked at; -1 once there is none
  int64_t LastHeader;  // the latest one looked at; -1 for none yet
  bool Flac;           // whether the stream opens as FLAC, and so has blocks at all
};

// Begins a walk over the stream at `start`: one that finds no block at all unless the stream
// opens as FFmpeg's FLAC demuxer surely takes it, "fLaC" followed by a usable STREAMINFO.
void BeginFlacBlockWalk(FlacBlockWalk* walk, int fd, int64_t start, int64_t fileBytes);
// Marks as padding, in `bytes` just read from the stream at `position`, every comment or
// picture block whose header begins among them, so that FFmpeg skips the block unread.
void HideFlacTagBlocks(FlacBlockWalk* walk, uint8_t* bytes, int64_t position, int64_t count);
