// A sound file's tag fields read as they stand: TagLib walks the Ogg pages and the ID3v2 tags
// of MP3 and WAVE files, the comment lists and FLAC blocks are read here so that each name
// keeps its case (TagLib's own comment reader upper-cases them). TagLib reads through its own
// duplicate of the descriptor of the regular file opened here, never by name.
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tfilestream.h>
#include <taglib/wavfile.h>
#include <unistd.h>

#include <cstring>

#include "base/byte_order.h"
#include "base/regular_file.h"
#include "tools/loop/files/file_bytes.h"
#include "tools/loop/tags/internal/flac_blocks.h"
#include "tools/loop/tags/internal/ogg_packets.h"
#include "tools/loop/tags/internal/vorbis_comments.h"
#include "tools/loop/tags/tag_fields.h"
#include "tools/loop/tags/wave_chunks.h"

namespace {

enum {
  OGG_PAGE_HEADER_BYTES = 27,
  // A page header, a segment table of at most 255 entries and 8 bytes of the first packet: 290
  // bytes, so the magic at the packet's start is in reach however long the table is.
  TAG_HEAD_BYTES = OGG_PAGE_HEADER_BYTES + 255 + 8,
  ID3_HEADER_BYTES = 10,
};

// Appends one field per comment, split at its first '=', so "A=b=c" gives the name "A" and the
// value "b=c"; a comment without '=' is skipped. Fields are added only once the whole list has
// parsed, so a damaged list adds none.
void AddVorbisFields(const uint8_t* bytes, size_t count, TagFile* file) {
  VorbisComments comments;
  if (!ParseVorbisComments(bytes, count, &comments)) return;
  for (const std::string& comment : comments.Comments) {
    size_t equals = comment.find('=');
    if (equals == std::string::npos) continue;
    file->Fields.push_back({comment.substr(0, equals), comment.substr(equals + 1)});
  }
}

void AddId3Fields(const TagLib::ID3v2::Tag* tag, TagFile* file) {
  if (tag == nullptr) return;
  for (const TagLib::ID3v2::Frame* frame : tag->frameList("TXXX")) {
    const auto* text = dynamic_cast<const TagLib::ID3v2::UserTextIdentificationFrame*>(frame);
    if (text == nullptr) continue;
    TagLib::StringList values = text->fieldList();
    // TagLib puts the description first in the frame's field list, so the text stands at 1; a
    // frame without text keeps its name with an empty value. Both are stored as UTF-8, whatever
    // encoding the frame uses.
    file->Fields.push_back(
        {text->description().to8Bit(true), values.size() > 1 ? values[1].to8Bit(true) : std::string()});
  }
}

void ReadOggFields(TagLib::IOStream* stream, TagFile* file) {
  OggPackets ogg(stream);
  if (!ogg.isValid()) return;
  // Packets count from 0: the identification header comes first and the comment header is packet
  // 1. Its magic is checked and then stepped over, since the comment list begins right behind it.
  TagLib::ByteVector packet = ogg.packet(1);
  const char* magic = GetOggCommentMagic(file->Container);
  size_t magicBytes = strlen(magic);
  if (packet.size() < magicBytes || memcmp(packet.data(), magic, magicBytes) != 0) return;
  AddVorbisFields(reinterpret_cast<const uint8_t*>(packet.data()) + magicBytes, packet.size() - magicBytes,
                  file);
}

void ReadFlacFields(FILE* in, int64_t fileBytes, TagFile* file) {
  FlacLayout layout;
  if (ListFlacBlocks(in, fileBytes, &layout) != 0) return;
  for (const FlacBlock& block : layout.Blocks) {
    if (block.Type != FLAC_BLOCK_VORBIS_COMMENT) continue;
    std::vector<uint8_t> body(block.Size);
    // Offset is where the block's 4-byte header stands, so the body begins 4 bytes on.
    if (ReadFileBytesAt(in, block.Offset + 4, body.data(), body.size()))
      AddVorbisFields(body.data(), body.size(), file);
    // The first comment block ends the search, even when its body could not be read; later ones
    // add no fields.
    return;
  }
}

void ReadSampleLoops(FILE* in, int64_t fileBytes, TagFile* file) {
  WaveChunkList list;
  if (ListWaveChunks(in, fileBytes, &list) != 0) return;
  for (const RiffChunk& chunk : list.Chunks) {
    if (!IsRiffChunk(chunk, "smpl") || chunk.Size < SMPL_HEADER_BYTES) continue;
    uint8_t header[SMPL_HEADER_BYTES];
    if (!ReadFileBytesAt(in, chunk.Offset + 8, header, sizeof header)) continue;
    // The stated count is believed only as far as the chunk holds its loops.
    int64_t present = (chunk.Size - SMPL_HEADER_BYTES) / SMPL_LOOP_BYTES;
    // A 60-byte chunk that states 5 loops has room for (60 - 36) / 24 = 1, so one is read.
    int64_t count = GetLittle32(header + SMPL_LOOP_COUNT_AT);
    if (count > present) count = present;
    // The limit of 64 is on the file's total, as the list carries over from one smpl chunk to the
    // next.
    for (int64_t i = 0; i < count && file->SampleLoops.size() < 64; i++) {
      uint8_t loop[SMPL_LOOP_BYTES];
      if (!ReadFileBytesAt(in, chunk.Offset + 8 + SMPL_HEADER_BYTES + i * SMPL_LOOP_BYTES, loop, sizeof loop))
        break;
      file->SampleLoops.push_back({GetLittle32(loop + 8), GetLittle32(loop + 12)});
    }
  }
}

}  // namespace

int64_t GetLeadingId3Bytes(const uint8_t* head, size_t count) {
  if (count < ID3_HEADER_BYTES || memcmp(head, "ID3", 3) != 0) return 0;
  // Each size byte holds seven bits: 00 00 02 01 is 2 * 128 + 1 = 257. That leaves out the header
  // and the footer that flag 0x10 announces, so the whole tag takes 267 bytes, or 277 with a
  // footer.
  int64_t size = static_cast<int64_t>(head[6] & 0x7f) << 21 | static_cast<int64_t>(head[7] & 0x7f) << 14 |
                 static_cast<int64_t>(head[8] & 0x7f) << 7 | static_cast<int64_t>(head[9] & 0x7f);
  return ID3_HEADER_BYTES + size + ((head[5] & 0x10) != 0 ? ID3_HEADER_BYTES : 0);
}

TagContainer FindTagContainer(const uint8_t* head, size_t count) {
  if (count >= 12 && (memcmp(head, "RIFF", 4) == 0 || memcmp(head, "RF64", 4) == 0) &&
      memcmp(head + 8, "WAVE", 4) == 0)
    return TAG_CONTAINER_WAVE;
  if (count >= 4 && memcmp(head, "fLaC", 4) == 0) return TAG_CONTAINER_FLAC;
  if (count > OGG_PAGE_HEADER_BYTES && memcmp(head, "OggS", 4) == 0) {
    // Byte 26 counts the entries of the segment table, which stands between the header and the
    // packet: with one entry the packet begins at 28.
    size_t packetAt = OGG_PAGE_HEADER_BYTES + head[26];
    if (packetAt + 8 <= count && memcmp(head + packetAt, "\x01vorbis", 7) == 0)
      return TAG_CONTAINER_OGG_VORBIS;
    if (packetAt + 8 <= count && memcmp(head + packetAt, "OpusHead", 8) == 0) return TAG_CONTAINER_OGG_OPUS;
    return TAG_CONTAINER_OTHER;
  }
  // An MPEG audio frame header: eleven sync bits, then a layer that is not the reserved one.
  if (count >= 2 && head[0] == 0xff && (head[1] & 0xe0) == 0xe0 && (head[1] & 0x06) != 0)
    return TAG_CONTAINER_MP3;
  return TAG_CONTAINER_OTHER;
}

const char* NameTagContainer(TagContainer container) {
  switch (container) {
    case TAG_CONTAINER_OGG_VORBIS: return "Ogg Vorbis";
    case TAG_CONTAINER_OGG_OPUS: return "Ogg Opus";
    case TAG_CONTAINER_FLAC: return "FLAC";
    case TAG_CONTAINER_MP3: return "MP3";
    case TAG_CONTAINER_WAVE: return "WAVE";
    case TAG_CONTAINER_OTHER: break;
  }
  return "another container";
}

TagContainer FindFileContainer(FILE* in, int64_t fileBytes) {
  uint8_t head[TAG_HEAD_BYTES];
  size_t got = ReadBytesAt(in, 0, head, sizeof head);
  TagContainer container = FindTagContainer(head, got);
  int64_t streamAt = GetLeadingId3Bytes(head, got);
  // A tag that reaches the end of the file has no stream behind it to look at, so such a file
  // stays TAG_CONTAINER_OTHER.
  if (container != TAG_CONTAINER_OTHER || streamAt == 0 || streamAt >= fileBytes) return container;
  size_t more = ReadBytesAt(in, streamAt, head, sizeof head);
  // An ID3v2 tag before anything but FLAC is an MP3 file's.
  return FindTagContainer(head, more) == TAG_CONTAINER_FLAC ? TAG_CONTAINER_FLAC : TAG_CONTAINER_MP3;
}

// Only a failed open gives -1: a file whose tags cannot be read still gives 0, with its container
// and whatever was found. The reads through `in` come before TagLib's, because a duplicated
// descriptor shares its file position with the first.
int ReadTagFile(const char* path, TagFile* file) {
  file->Container = TAG_CONTAINER_OTHER;
  file->Fields.clear();
  file->SampleLoops.clear();
  int64_t fileBytes = 0;
  FILE* in = OpenRegularFileStream(path, &fileBytes);
  if (in == nullptr) return -1;
  file->Container = FindFileContainer(in, fileBytes);
  file->OpusPackets = OpusPacketEnds{0, {}};
  if (file->Container == TAG_CONTAINER_OGG_OPUS) ReadOpusPacketEnds(in, fileBytes, &file->OpusPackets);
  if (file->Container == TAG_CONTAINER_FLAC) ReadFlacFields(in, fileBytes, file);
  if (file->Container == TAG_CONTAINER_WAVE) ReadSampleLoops(in, fileBytes, file);
  // FLAC fields have been read above and an unknown container has none to read, so neither needs
  // TagLib.
  int descriptor =
      file->Container == TAG_CONTAINER_OTHER || file->Container == TAG_CONTAINER_FLAC ? -1 : dup(fileno(in));
  if (descriptor >= 0 && lseek(descriptor, 0, SEEK_SET) == 0) {
    // The stream takes the descriptor over and closes it when it goes out of scope; the branch
    // below closes it only where no stream was made.
    TagLib::FileStream stream(descriptor, true);
    if (file->Container == TAG_CONTAINER_OGG_VORBIS || file->Container == TAG_CONTAINER_OGG_OPUS) {
      ReadOggFields(&stream, file);
    } else if (file->Container == TAG_CONTAINER_MP3) {
      // The last argument skips the audio properties, as only the tag is wanted. The tag belongs
      // to this object, so its texts are copied out before the block ends.
      TagLib::MPEG::File mp3(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
      if (mp3.isValid() && mp3.hasID3v2Tag()) AddId3Fields(mp3.ID3v2Tag(), file);
    } else {
      TagLib::RIFF::WAV::File wave(&stream, false);
      if (wave.isValid() && wave.hasID3v2Tag()) AddId3Fields(wave.ID3v2Tag(), file);
    }
  } else if (descriptor >= 0) {
    close(descriptor);
  }
  fclose(in);
  return 0;
}
