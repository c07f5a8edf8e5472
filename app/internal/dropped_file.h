// A dropped file made the current store and sound, the sound played from the store's samples.
#pragma once

#include "media/media.h"
#include "spectrum/store/sample_store.h"

enum { SOUND_BUFFER_COUNT = 3 };

void LoadDroppedFile(int releaseCurrent);
SoundHandle MakeSoundFromStore(SampleStoreHandle store, int bufferCount);
