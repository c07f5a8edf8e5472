// Audio output of the SDL backend.
#include "media/core/sound_service.h"

int OpenSoundService(void) { return 0; }
void CloseSoundService(void) {}
