// The tests' own readers of tags as bytes, written apart from the tool's: the Vorbis comment
// list of an Ogg or FLAC file, the frames of an MP3 file's ID3v2 tag or a WAVE file's id3
// chunk, and a WAVE file's first smpl loop; and an ID3v2 tag made frame by frame.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Every "NAME=value" comment, as stored and in order; empty when the file has none.
std::vector<std::string> ReadRawComments(const std::string& path);

struct RawId3 {
  int Version;                                                       // 3 or 4; 0 when the file holds no tag
  std::vector<std::pair<std::string, std::vector<uint8_t>>> Frames;  // id and body, in order
};
RawId3 ReadRawId3(const std::string& path);
// A TXXX frame's description and text (ISO-8859-1 or UTF-8), or empty strings.
std::pair<std::string, std::string> ReadRawTxxx(const std::vector<uint8_t>& body);

// The first smpl loop's start and stored end, or (-1, -1).
std::pair<int64_t, int64_t> ReadRawSmpl(const std::string& path);

// Whether a name is a loop name to the tests: LOOPSTART, LOOPLENGTH, LOOPEND, LOOP_START or
// LOOP_END in any case.
bool IsRawLoopName(const std::string& name);

// An ID3v2 tag of `version` (3 or 4) holding the frames as given.
std::vector<uint8_t> MakeId3Tag(int version,
                                const std::vector<std::pair<std::string, std::vector<uint8_t>>>& frames);
// A text frame body in ISO-8859-1: a TXXX one when `description` is given, else a plain one.
std::vector<uint8_t> MakeId3Text(const std::string& text, const char* description = nullptr);
