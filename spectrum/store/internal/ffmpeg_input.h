// FFmpeg's view of a dropped file: the container read only through an I/O context of our own
// over the file the loader opened, and only by demuxers that decode one audio file from its
// own bytes, so no content can make FFmpeg open another file, a socket or a device.
#pragma once

#include "spectrum/store/internal/store_source.h"

struct AVFormatContext;

// The demuxers FFmpeg may read a file with, comma-separated: those that read one audio file
// from its own bytes and name no other resource.
extern const char FfmpegAudioDemuxers[];

// Readies FFmpeg for a file of `fileBytes`, once and before any thread reads it: its messages
// silenced, and its block allocations bounded by what the file could need (a demuxer may
// allocate at a size the file states, such as a RIFF LIST chunk's text). 0, or -1 with the
// reason when FFmpeg's libraries did not load.
int PrepareFfmpegForFile(int64_t fileBytes, const char** reason);
// Opens the source's container at the file's start with a cursor of its own: 0, or -1 when
// no allowed demuxer takes the file.
int OpenFfmpegInput(const StoreSource* source, AVFormatContext** format);
// Closes what OpenFfmpegInput opened, with its I/O context; a null context is left alone.
void CloseFfmpegInput(AVFormatContext** format);
