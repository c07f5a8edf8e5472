// FFmpeg opened when a file first needs it: a table of the functions the FFmpeg decoder and its
// input (which opens the container) call, filled from the libraries by name at run time, so
// the program starts (and draws its first picture) without loading them and still runs,
// saying so, where they are not installed.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

// FFmpeg's libraries in the order they are opened, and the file names they are opened by (those
// of the version built against).
enum { FFMPEG_UTIL, FFMPEG_RESAMPLE, FFMPEG_CODEC, FFMPEG_FORMAT, FFMPEG_LIBRARY_COUNT };
extern const char* FfmpegLibraryNames[FFMPEG_LIBRARY_COUNT];

// Each function with the library that holds it.
// clang-format off
#define FFMPEG_FUNCTIONS(X)                      \
  X(FFMPEG_UTIL, av_log_set_level)               \
  X(FFMPEG_UTIL, av_max_alloc)                   \
  X(FFMPEG_UTIL, av_malloc)                      \
  X(FFMPEG_UTIL, av_mallocz)                     \
  X(FFMPEG_UTIL, av_free)                        \
  X(FFMPEG_UTIL, av_freep)                       \
  X(FFMPEG_UTIL, av_rescale_q)                   \
  X(FFMPEG_UTIL, av_frame_alloc)                 \
  X(FFMPEG_UTIL, av_frame_free)                  \
  X(FFMPEG_UTIL, av_frame_unref)                 \
  X(FFMPEG_UTIL, av_channel_layout_copy)         \
  X(FFMPEG_UTIL, av_channel_layout_default)      \
  X(FFMPEG_UTIL, av_channel_layout_uninit)       \
  X(FFMPEG_UTIL, av_channel_layout_compare)      \
  X(FFMPEG_UTIL, av_dict_set)                    \
  X(FFMPEG_UTIL, av_dict_free)                   \
  X(FFMPEG_RESAMPLE, swr_alloc_set_opts2)        \
  X(FFMPEG_RESAMPLE, swr_init)                   \
  X(FFMPEG_RESAMPLE, swr_free)                   \
  X(FFMPEG_RESAMPLE, swr_get_out_samples)        \
  X(FFMPEG_RESAMPLE, swr_convert)                \
  X(FFMPEG_CODEC, avcodec_find_decoder)          \
  X(FFMPEG_CODEC, avcodec_alloc_context3)        \
  X(FFMPEG_CODEC, avcodec_parameters_to_context) \
  X(FFMPEG_CODEC, avcodec_open2)                 \
  X(FFMPEG_CODEC, avcodec_free_context)          \
  X(FFMPEG_CODEC, avcodec_send_packet)           \
  X(FFMPEG_CODEC, avcodec_receive_frame)         \
  X(FFMPEG_CODEC, av_packet_alloc)               \
  X(FFMPEG_CODEC, av_packet_free)                \
  X(FFMPEG_CODEC, av_packet_unref)               \
  X(FFMPEG_CODEC, av_new_packet)                 \
  X(FFMPEG_CODEC, av_packet_copy_props)          \
  X(FFMPEG_FORMAT, avio_alloc_context)           \
  X(FFMPEG_FORMAT, avio_context_free)            \
  X(FFMPEG_FORMAT, avformat_alloc_context)       \
  X(FFMPEG_FORMAT, avformat_open_input)          \
  X(FFMPEG_FORMAT, avformat_find_stream_info)    \
  X(FFMPEG_FORMAT, avformat_close_input)         \
  X(FFMPEG_FORMAT, avformat_free_context)        \
  X(FFMPEG_FORMAT, av_read_frame)                \
  X(FFMPEG_FORMAT, av_seek_frame)
// clang-format on

struct FfmpegLibrary {
// NOLINTNEXTLINE(bugprone-macro-parentheses): a member is declared by the name
#define FFMPEG_DECLARE_FUNCTION(library, name) decltype(&::name) name;
  FFMPEG_FUNCTIONS(FFMPEG_DECLARE_FUNCTION)
#undef FFMPEG_DECLARE_FUNCTION
};

// The table, its libraries opened by the first call and kept for the rest of the run; null
// when one of them or one of its functions is missing, with the reason in `reason`.
const FfmpegLibrary* OpenFfmpegLibrary(const char** reason);
// The same table, for the decoder's calls once OpenFfmpegLibrary has given it: filled by the
// first call alone (other threads wait for it) and only read after.
extern const FfmpegLibrary& gFfmpeg;
