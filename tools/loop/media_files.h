// Sound files opened through libavformat for the loop tool: the file named on the command line
// alone (no other file, socket or device that its content names), by one of the demuxers of the
// containers whose loop tags the tool knows.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
}

// The opened container with its headers and tags read, or null.
AVFormatContext* OpenMediaInput(const char* path);
void CloseMediaInput(AVFormatContext** format);
