// An Ogg, FLAC or MP3 file stream-copied by libavformat with new loop tags, which the muxers
// write as Vorbis comments and ID3 TXXX frames. Packets pass through undecoded.
#include <cstring>
#include <vector>

#include "tools/loop/internal/loop_export.h"
#include "tools/loop/internal/loop_tags.h"
#include "tools/loop/internal/media_files.h"

namespace {

struct MediaCopy {
  MediaInput Input;
  AVFormatContext* Out;
  AVPacket* Packet;
  std::vector<int> OutIndex;  // per input stream; -1 for a stream left out
};

void FreeMediaCopy(MediaCopy* copy) {
  av_packet_free(&copy->Packet);
  if (copy->Out != nullptr) avio_closep(&copy->Out->pb);
  avformat_free_context(copy->Out);
  copy->Out = nullptr;
  CloseMediaInput(&copy->Input);
}

// The tags of `from` without any loop tag, so that only the new loop remains in the copy.
int CopyTagsWithoutLoop(AVDictionary** to, const AVDictionary* from) {
  const AVDictionaryEntry* entry = nullptr;
  while ((entry = av_dict_get(from, "", entry, AV_DICT_IGNORE_SUFFIX)) != nullptr)
    if (!IsLoopTagName(entry->key) && av_dict_set(to, entry->key, entry->value, 0) < 0) return -1;
  return 0;
}

int SetLoopTags(AVDictionary** tags, int64_t startFrame, int64_t endFrame) {
  if (av_dict_set_int(tags, "LOOPSTART", startFrame, 0) < 0) return -1;
  return av_dict_set_int(tags, "LOOPLENGTH", endFrame - startFrame, 0) < 0 ? -1 : 0;
}

// The muxer of the same container; Ogg files keep their comments with the stream.
const char* FindMuxer(const AVFormatContext* in, bool* streamTags) {
  const char* demuxer = in->iformat->name;
  *streamTags = strcmp(demuxer, "ogg") == 0;
  if (*streamTags || strcmp(demuxer, "flac") == 0 || strcmp(demuxer, "mp3") == 0) return demuxer;
  return nullptr;
}

// Sets up the copy's streams (the audio, and the cover pictures the container can hold): 0 or -1.
int AddCopyStreams(MediaCopy* copy, bool streamTags, int64_t startFrame, int64_t endFrame) {
  bool pictures = !streamTags;
  for (unsigned i = 0; i < copy->Input.Format->nb_streams; i++) {
    const AVStream* from = copy->Input.Format->streams[i];
    bool audio = from->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
    bool picture = pictures && (from->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
    copy->OutIndex.push_back(-1);
    if (!audio && !picture) continue;
    AVStream* to = avformat_new_stream(copy->Out, nullptr);
    if (to == nullptr || avcodec_parameters_copy(to->codecpar, from->codecpar) < 0) return -1;
    to->codecpar->codec_tag = 0;
    to->time_base = from->time_base;
    to->disposition = from->disposition;
    if (CopyTagsWithoutLoop(&to->metadata, from->metadata) != 0) return -1;
    if (audio && streamTags && SetLoopTags(&to->metadata, startFrame, endFrame) != 0) return -1;
    copy->OutIndex.back() = to->index;
  }
  return 0;
}

int WritePacket(MediaCopy* copy, AVPacket* packet, const AVStream* from) {
  int index = copy->OutIndex[size_t(packet->stream_index)];
  if (index < 0) return 0;
  packet->stream_index = index;
  av_packet_rescale_ts(packet, from->time_base, copy->Out->streams[index]->time_base);
  packet->pos = -1;
  return av_interleaved_write_frame(copy->Out, packet) < 0 ? -1 : 0;
}

// Writes the copy, pictures first, as the muxers want them: 0 or -1.
int WriteMediaCopy(MediaCopy* copy) {
  if (avformat_write_header(copy->Out, nullptr) < 0) return -1;
  for (unsigned i = 0; i < copy->Input.Format->nb_streams; i++) {
    const AVStream* from = copy->Input.Format->streams[i];
    if (copy->OutIndex[i] < 0 || !(from->disposition & AV_DISPOSITION_ATTACHED_PIC)) continue;
    if (av_packet_ref(copy->Packet, &from->attached_pic) < 0) return -1;
    copy->Packet->stream_index = int(i);
    int written = WritePacket(copy, copy->Packet, from);
    av_packet_unref(copy->Packet);
    if (written != 0) return -1;
  }
  int result;
  while ((result = av_read_frame(copy->Input.Format, copy->Packet)) >= 0) {
    const AVStream* from = copy->Input.Format->streams[copy->Packet->stream_index];
    int written =
        (from->disposition & AV_DISPOSITION_ATTACHED_PIC) ? 0 : WritePacket(copy, copy->Packet, from);
    av_packet_unref(copy->Packet);
    if (written != 0) return -1;
  }
  if (result != AVERROR_EOF) return -1;
  if (av_write_trailer(copy->Out) < 0) return -1;
  return avio_closep(&copy->Out->pb) < 0 ? -1 : 0;
}

}  // namespace

int ExportMediaLoop(const char* inPath, const std::string& outPath, int64_t startFrame, int64_t endFrame,
                    char* problem) {
  MediaCopy copy = {};
  bool opened = OpenMediaInput(inPath, &copy.Input) == 0;
  const char* reason = nullptr;
  bool streamTags = false;
  const char* muxer = opened ? FindMuxer(copy.Input.Format, &streamTags) : nullptr;
  if (!opened || avformat_find_stream_info(copy.Input.Format, nullptr) < 0) {
    reason = "cannot be read as Ogg, FLAC or MP3";
  } else if (muxer == nullptr) {
    reason = "is no Ogg, FLAC, MP3 or WAVE file";
  } else if (avformat_alloc_output_context2(&copy.Out, nullptr, muxer, nullptr) < 0 ||
             (copy.Packet = av_packet_alloc()) == nullptr) {
    reason = "cannot be copied: out of memory";
  } else {
    // Bit-exact: no encoder tag, no time-dependent serial numbers, the same copy every time.
    copy.Out->flags |= AVFMT_FLAG_BITEXACT;
    std::string url = "file:" + outPath;
    if (CopyTagsWithoutLoop(&copy.Out->metadata, copy.Input.Format->metadata) != 0 ||
        (!streamTags && SetLoopTags(&copy.Out->metadata, startFrame, endFrame) != 0) ||
        AddCopyStreams(&copy, streamTags, startFrame, endFrame) != 0)
      reason = "cannot be copied: out of memory";
    else if (avio_open(&copy.Out->pb, url.c_str(), AVIO_FLAG_WRITE) < 0)
      reason = "cannot be copied: the copy cannot be opened for writing";
    else if (WriteMediaCopy(&copy) != 0)
      reason = "cannot be copied: the container refused its packets or the copy could not be written";
  }
  FreeMediaCopy(&copy);
  if (reason == nullptr) return 0;
  snprintf(problem, LOOP_EXPORT_PROBLEM_BYTES, "%s", reason);
  return -1;
}
