// Taking a dropped path from the queue and turning the file into the current store and sound.
#include "app/internal/dropped_file.h"
#include "app/internal/error_messages.h"
#include "app/internal/globals.h"
#include "app/internal/store_loading.h"
#include "media/media.h"
#include "spectrum/store/sample_store.h"

// Makes a playable sound that shares the store's frames: its handle, or -1. The sound holds
// the sample block, so releasing the store first leaves it playing.
SoundHandle MakeSoundFromStore(SampleStoreHandle store, int bufferCount) {
  const SampleStore* samples = GetSampleStore(store);
  if (samples == nullptr) return -1;
  uint8_t formatBlock[WAVE_FORMAT_BLOCK_BYTES];
  GetSampleStoreFormatBlock(samples, formatBlock);
  return MakeSoundFromSharedSamples(formatBlock, samples->Samples, samples->FrameCount * samples->BlockSize,
                                    bufferCount, ReleaseSampleBlock, HoldSampleBlock(samples));
}

// Loads the oldest dropped file; during playback the old store and sound go first, right after
// the path has been taken. Results are kept as they come: a failed load simply names nothing.
// The window goes on answering while the file decodes; a close meanwhile leaves no store.
void LoadDroppedFile(int releaseCurrent) {
  DroppedPath[0] = '\0';
  TakeDroppedPath(DroppedPath, sizeof DroppedPath);
  if (releaseCurrent) {
    ReleaseSampleStore(CurrentStore);
    ReleaseSound(CurrentSound);
  }
  CurrentStore = LoadStoreWhilePumping(DroppedPath);
  CurrentSound = MakeSoundFromStore(CurrentStore, SOUND_BUFFER_COUNT);
  ReportDroppedFileFailure(DroppedPath, CurrentStore, CurrentSound);
}
