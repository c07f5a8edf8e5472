// Audio capture of the scripted backend.
#include "media/core/sound_service.h"
#include "media/script/script_clock.h"

int OpenSoundService(void) { return 0; }
void CloseSoundService(void) {}
void AdvanceScriptAudio(void) {}
