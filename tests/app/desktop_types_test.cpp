// The types the desktop entry offers the player for, against the formats the loader reads:
// every demuxer the loader allows has the shared MIME database's types of its files, and the
// entry's MimeType lists exactly those, by names the database knows.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "spectrum/store/internal/ffmpeg_input.h"

namespace {

struct FormatTypes {
  const char* Demuxer;
  std::vector<std::string> Types;  // the database's names; none where it has no type for them
};

// WAVE, Ogg Vorbis and Ogg Opus, which the store reads itself, are under wav and ogg. Video
// types stay out even where their audio plays: a file manager would offer a loop player for
// every film.
const FormatTypes kLoaderFormats[] = {
    {"wav", {"audio/x-wav"}},
    {"w64", {}},
    {"aiff", {"audio/x-aiff", "audio/x-aifc"}},
    {"caf", {}},
    {"au", {"audio/basic"}},
    {"voc", {"audio/x-voc"}},
    {"mp3", {"audio/mpeg", "audio/mp2"}},
    {"aac", {"audio/aac"}},
    // The database names .loas files audio/usac, a codec that FFmpeg 5 does not decode.
    {"loas", {}},
    {"flac", {"audio/flac"}},
    {"ogg",
     {"audio/ogg", "audio/x-vorbis+ogg", "audio/x-opus+ogg", "audio/x-flac+ogg", "audio/x-speex+ogg",
      "audio/x-speex"}},
    {"mov", {"audio/mp4", "audio/x-m4b", "audio/x-m4r"}},
    {"matroska", {"audio/x-matroska", "audio/webm"}},
    {"asf", {"audio/x-ms-wma"}},
    {"xwma", {}},
    {"wv", {"audio/x-wavpack"}},
    {"ape", {"audio/x-ape"}},
    {"tta", {"audio/x-tta"}},
    {"tak", {}},
    {"mpc", {"audio/x-musepack"}},
    {"mpc8", {"audio/x-musepack"}},
    {"ac3", {"audio/ac3"}},
    {"eac3", {}},
    {"dts", {"audio/vnd.dts"}},
    {"dtshd", {"audio/vnd.dts.hd"}},
    {"truehd", {}},
    {"mlp", {}},
    {"amr", {"audio/AMR", "audio/AMR-WB"}},
    {"dsf", {"audio/x-dsf"}},
    // Tracker modules, of which the entry offers the four kinds game soundtracks use.
    {"libopenmpt", {"audio/x-mod", "audio/x-s3m", "audio/x-xm", "audio/x-it"}},
};

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::istringstream stream(text);
  std::string part;
  while (std::getline(stream, part, separator))
    if (!part.empty()) parts.push_back(part);
  return parts;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(file, line)) lines.push_back(line);
  return lines;
}

// The shared MIME database's types, each by its own name and by every alias, to its own name.
std::map<std::string, std::string> ReadMimeNames() {
  std::map<std::string, std::string> names;
  for (const std::string& type : ReadLines("/usr/share/mime/types")) names[type] = type;
  for (const std::string& line : ReadLines("/usr/share/mime/aliases")) {
    std::vector<std::string> pair = Split(line, ' ');
    if (pair.size() == 2) names[pair[0]] = pair[1];
  }
  return names;
}

std::vector<std::string> ReadDesktopTypes() {
  for (const std::string& line : ReadLines(TAMSUREL_DESKTOP_ENTRY))
    if (line.rfind("MimeType=", 0) == 0) return Split(line.substr(9), ';');
  return {};
}

TEST(DesktopTypes, EveryLoaderFormatHasItsTypesListed) {
  std::set<std::string> listed, allowed;
  for (const FormatTypes& format : kLoaderFormats) listed.insert(format.Demuxer);
  for (const std::string& demuxer : Split(FfmpegAudioDemuxers, ',')) allowed.insert(demuxer);
  EXPECT_EQ(listed, allowed) << "a demuxer the loader allows needs its types here, and the entry too";
}

TEST(DesktopTypes, TheEntryOffersExactlyTheLoaderFormatsTypes) {
  std::map<std::string, std::string> names = ReadMimeNames();
  ASSERT_FALSE(names.empty()) << "no shared MIME database in /usr/share/mime";
  std::set<std::string> wanted;
  for (const FormatTypes& format : kLoaderFormats)
    for (const std::string& type : format.Types) {
      EXPECT_EQ(names.count(type) == 1 ? names[type] : "", type) << "not a type of the database";
      wanted.insert(type);
    }
  std::set<std::string> offered;
  for (const std::string& type : ReadDesktopTypes()) {
    auto name = names.find(type);
    if (name == names.end()) ADD_FAILURE() << type << " is not known to the shared MIME database";
    else offered.insert(name->second);
  }
  EXPECT_EQ(offered, wanted);
}

}  // namespace
