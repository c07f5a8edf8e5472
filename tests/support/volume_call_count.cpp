// Counts SetSoundVolume calls without a counter in the kit: tamsurel_tests is linked with
// --wrap for the function's symbol, which sends every caller to the wrapper here and the
// wrapper's own call on to the kit. The names are the symbols of SetSoundVolume(int, int).
#include <atomic>

#include "support/sound_inspect.h"

static std::atomic<int64_t> SoundVolumeCalls{0};

int CallKitSetSoundVolume(SoundHandle sound, int volume) asm("__real__Z14SetSoundVolumeii");
int CountSetSoundVolume(SoundHandle sound, int volume) asm("__wrap__Z14SetSoundVolumeii");

int CountSetSoundVolume(SoundHandle sound, int volume) {
  SoundVolumeCalls += 1;
  return CallKitSetSoundVolume(sound, volume);
}

int64_t GetSoundVolumeCallCount(void) { return SoundVolumeCalls.load(); }
