// Ogg, FLAC and MP3 copies with new loop fields. The file is copied byte for byte and only its
// tag is edited: TagLib rewrites the Ogg pages of the comment packet and the MP3 file's ID3v2
// tag (in the tag's own version, every other frame as it stands); the comment list, whose
// names TagLib's own writer upper-cases, is edited here, as are FLAC's metadata blocks.
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tfilestream.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "base/regular_file.h"
#include "tools/loop/files/file_bytes.h"
#include "tools/loop/tags/internal/flac_blocks.h"
#include "tools/loop/tags/internal/ogg_packets.h"
#include "tools/loop/tags/internal/vorbis_comments.h"
#include "tools/loop/tags/loop_export.h"
#include "tools/loop/tags/loop_tags.h"

namespace {

// The list without its loop comments, with the plan's appended.
void ReplaceLoopComments(VorbisComments* comments, const LoopTagPlan& plan) {
  std::vector<std::string> kept;
  // The name is what stands before the first "=", so "LoopStart=100" is tested as "LoopStart"; a
  // comment with no "=" is tested whole. Every match goes, duplicates included, and the rest keep
  // their order.
  for (const std::string& comment : comments->Comments)
    if (!IsLoopTagName(comment.substr(0, comment.find('=')).c_str())) kept.push_back(comment);
  // With no fields in the plan this only strips the old loop.
  for (const TagField& field : plan.Fields) kept.push_back(field.Key + "=" + field.Value);
  comments->Comments = kept;
}

// Edits the copy in place through `stream`. Returns null on success, else a string literal that
// the caller need not free.
const char* EditOggComments(TagLib::IOStream* stream, TagContainer container, const LoopTagPlan& plan) {
  OggPackets ogg(stream);
  if (!ogg.isValid()) return "its Ogg pages cannot be read";
  // Packets count from 0: the identification header is packet 0 and the comment header packet 1.
  TagLib::ByteVector packet = ogg.packet(1);
  const char* magic = GetOggCommentMagic(container);
  size_t magicBytes = strlen(magic);
  VorbisComments comments;
  // The size is tested first, so that memcmp and the subtraction below stay within the packet.
  if (packet.size() < magicBytes || memcmp(packet.data(), magic, magicBytes) != 0 ||
      !ParseVorbisComments(reinterpret_cast<const uint8_t*>(packet.data()) + magicBytes,
                           packet.size() - magicBytes, &comments))
    return "its comment packet is damaged";
  ReplaceLoopComments(&comments, plan);
  // The parser was given the bytes after the magic, so the magic is put back in front of the new
  // list.
  std::vector<uint8_t> bytes(magic, magic + magicBytes);
  AppendVorbisComments(comments, &bytes);
  ogg.setPacket(1, TagLib::ByteVector(reinterpret_cast<const char*>(bytes.data()),
                                      static_cast<unsigned>(bytes.size())));
  // setPacket only holds the new packet in memory; the pages change on save.
  return ogg.save() ? nullptr : "the copy's pages cannot be written";
}

const char* EditMp3Tag(TagLib::IOStream* stream, const LoopTagPlan& plan) {
  // The last argument skips reading the audio properties, which a tag edit does not need.
  TagLib::MPEG::File mp3(stream, TagLib::ID3v2::FrameFactory::instance(), false);
  if (!mp3.isValid()) return "is no MP3 file TagLib can read";
  // A new tag is written as 2.4; one there keeps its version, 2.3 or 2.4.
  bool version3 = mp3.hasID3v2Tag() && mp3.ID3v2Tag()->header()->majorVersion() == 3;
  // True makes an empty tag where the file has none, so `tag` is not null below.
  TagLib::ID3v2::Tag* tag = mp3.ID3v2Tag(true);
  // Frames are gathered first and removed afterwards, since removeFrame changes the list this loop
  // walks.
  TagLib::ID3v2::FrameList loopFrames;
  for (TagLib::ID3v2::Frame* frame : tag->frameList("TXXX")) {
    auto* text = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame);
    if (text != nullptr && IsLoopTagName(text->description().to8Bit(true).c_str())) loopFrames.append(frame);
  }
  // True also deletes the frame, so the pointers in `loopFrames` are dead after this.
  for (TagLib::ID3v2::Frame* frame : loopFrames) tag->removeFrame(frame, true);
  for (const TagField& field : plan.Fields) {
    auto* frame = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::Latin1);
    frame->setDescription(TagLib::String(field.Key, TagLib::String::UTF8));
    frame->setText(TagLib::String(field.Value, TagLib::String::UTF8));
    // The tag owns the frame from here on and frees it.
    tag->addFrame(frame);
  }
  // StripNone and DoNotDuplicate leave any ID3v1 or APE tag as it is, neither removed nor filled
  // from the ID3v2 one.
  bool saved = mp3.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone,
                        version3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4, TagLib::File::DoNotDuplicate);
  return saved ? nullptr : "the copy's tag cannot be written";
}

// Writes the finished copy in one pass, so the caller has no tag left to edit afterwards.
const char* CopyFlac(FILE* in, int64_t inBytes, FILE* out, const LoopTagPlan& plan) {
  FlacLayout layout;
  if (ListFlacBlocks(in, inBytes, &layout) != 0) return "damaged: its metadata blocks run past its end";
  // Stays as constructed when the file has no comment block; the copy then gets a list with just
  // the plan's fields.
  VorbisComments comments;
  for (const FlacBlock& block : layout.Blocks) {
    if (block.Type != FLAC_BLOCK_VORBIS_COMMENT) continue;
    std::vector<uint8_t> body(block.Size);
    // Offset is that of the block's header, whose 4 bytes hold the type and the length; the body
    // follows.
    if (!ReadFileBytesAt(in, block.Offset + 4, body.data(), body.size()) ||
        !ParseVorbisComments(body.data(), body.size(), &comments))
      return "its Vorbis comment block is damaged";
    break;
  }
  ReplaceLoopComments(&comments, plan);
  std::vector<uint8_t> bytes;
  AppendVorbisComments(comments, &bytes);
  return CopyFlacWithComments(in, inBytes, layout, bytes, out) == 0
             ? nullptr
             : "reading the file or writing its copy failed";
}

}  // namespace

int ExportTaggedLoop(FILE* in, int64_t inBytes, TagContainer container, int out, const LoopTagPlan& plan,
                     char* problem) {
  const char* reason = nullptr;
  // The stream gets its own duplicate, so that fclose leaves `out` open for the caller. A failed
  // dup ends here as null too.
  FILE* copy = fdopen(dup(out), "wb");
  if (copy == nullptr) {
    reason = "the copy cannot be written";
  } else if (container == TAG_CONTAINER_FLAC) {
    reason = CopyFlac(in, inBytes, copy, plan);
  } else if (container == TAG_CONTAINER_OGG_VORBIS || container == TAG_CONTAINER_OGG_OPUS ||
             container == TAG_CONTAINER_MP3) {
    // The whole file is copied first and its tag edited below, in the copy, so `in` is only read.
    reason = CopyFileBytes(in, 0, inBytes, copy) ? nullptr : "reading the file or writing its copy failed";
  } else {
    reason = "is no Ogg, FLAC, MP3 or WAVE file";
  }
  // fclose runs even after a failure, and an earlier reason is kept. It flushes the buffered
  // bytes, so a write error may first show here, and TagLib must not open the copy before it.
  if (copy != nullptr && fclose(copy) != 0 && reason == nullptr) reason = "the copy cannot be written";
  if (reason == nullptr && container != TAG_CONTAINER_FLAC) {
    // Duplicates share one file offset, which the copying left at the end, hence the seek back to
    // 0.
    int descriptor = dup(out);
    if (descriptor < 0 || lseek(descriptor, 0, SEEK_SET) != 0) {
      if (descriptor >= 0) close(descriptor);
      reason = "the copy cannot be written";
    } else {
      // The stream takes over the descriptor and closes it when destroyed; only the failing branch
      // above closes it by hand.
      TagLib::FileStream stream(descriptor, false);
      reason = container == TAG_CONTAINER_MP3 ? EditMp3Tag(&stream, plan)
                                              : EditOggComments(&stream, container, plan);
    }
  }
  if (reason == nullptr) return 0;
  // `problem` must have room for LOOP_EXPORT_PROBLEM_BYTES; it is left untouched on success.
  snprintf(problem, LOOP_EXPORT_PROBLEM_BYTES, "%s", reason);
  return -1;
}
