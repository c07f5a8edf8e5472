// SDL_mixer 2.6's Ogg Opus loop end, after src/codecs/music_opus.c (OPUS_GetSome): each
// op_read hands over the rest of one packet, at most a chunk of frames; once op_pcm_tell
// reaches the loop end it keeps the read's frames less the overrun x channels x 2, then seeks
// to the loop start. A read that has nothing left after that cut is dropped whole.
#include "tools/loop/tags/internal/sdl_opus_wrap.h"

#include <algorithm>

namespace {

// The read that reaches `loopEnd` when reading on from `readFrom`: its first frame and the
// frame after it. False where no packet reaches it.
bool FindSdlOpusRead(const OpusPacketEnds* packets, int64_t readFrom, int64_t loopEnd, int64_t* first,
                     int64_t* after) {
  const std::vector<int64_t>& ends = packets->Ends;
  auto packet = std::lower_bound(ends.begin(), ends.end(), loopEnd);
  if (packet == ends.end() || loopEnd <= readFrom) return false;
  int64_t packetStart = packet == ends.begin() ? 0 : std::max<int64_t>(0, *(packet - 1));
  int64_t entry = std::max(readFrom, packetStart);
  *first = entry + (loopEnd - entry - 1) / SDL_MIXER_CHUNK_FRAMES * SDL_MIXER_CHUNK_FRAMES;
  *after = std::min<int64_t>(*first + SDL_MIXER_CHUNK_FRAMES, *packet);
  return true;
}

}  // namespace

int64_t FindSdlOpusWrap(const OpusPacketEnds* packets, int64_t readFrom, int64_t loopEnd) {
  int64_t first = 0, after = 0;
  if (!FindSdlOpusRead(packets, readFrom, loopEnd, &first, &after)) return -1;
  int64_t kept = after - first - (after - loopEnd) * packets->Channels * 2;
  return kept > 0 ? first + kept : first;
}

int64_t PlanSdlOpusLoopEnd(const OpusPacketEnds* packets, int64_t startFrame, int64_t endFrame) {
  int64_t first = 0, after = 0;
  if (packets->Channels <= 0 || !FindSdlOpusRead(packets, startFrame, endFrame, &first, &after)) return -1;
  // The cut takes the overrun 2 x channels times over: an end that many frames short of the
  // read's end for each frame of overrun lands where asked.
  int64_t step = packets->Channels * 2;
  if ((after - endFrame) % step != 0) return -1;
  int64_t loopEnd = after - (after - endFrame) / step;
  if (FindSdlOpusWrap(packets, startFrame, loopEnd) != endFrame ||
      FindSdlOpusWrap(packets, 0, loopEnd) != endFrame)
    return -1;
  return loopEnd;
}
