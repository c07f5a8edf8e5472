// Sound files opened through libavformat for the loop tool, as the loader opens them: through
// its own cursor over the file named on the command line and only by single-file audio
// demuxers, so that no content makes FFmpeg open another file, a socket or a device.
#pragma once

#include <cstdio>

extern "C" {
#include <libavformat/avformat.h>
}

struct MediaInput {
  FILE* File;
  AVFormatContext* Format;  // with its headers and tags read
};

// Opens the regular file at `path`: 0, or -1 when it cannot be opened or no demuxer takes it.
int OpenMediaInput(const char* path, MediaInput* input);
void CloseMediaInput(MediaInput* input);
