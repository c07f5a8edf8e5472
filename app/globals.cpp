// The player's globals and their start-up values.
#include "app/internal/globals.h"

#include <cstring>

#include "app/internal/error_messages.h"
#include "app/internal/press_once.h"

// Holds the state that the screens, loading and playback share, and can put it back to its start
// values.
PlayerOptions CurrentOptions = {};
char DroppedPath[MEDIA_PATH_CAPACITY];
SampleStoreHandle CurrentStore = -1;
SoundHandle CurrentSound = -1;
MediaColor TextColor = 0;
int32_t VolumePercent = 100;
int32_t VolumeOverlayCounter = 0;
LoopSection CurrentLoopSection = {};
PlayClock CurrentPlayClock = {};

// Repeats the initial values above, so change both together. The handles are overwritten with -1,
// not released.
void ResetPlayerState(void) {
  CurrentOptions = PlayerOptions{};
  memset(DroppedPath, 0, sizeof DroppedPath);
  CurrentStore = -1;
  CurrentSound = -1;
  TextColor = 0;
  VolumePercent = 100;
  VolumeOverlayCounter = 0;
  CurrentLoopSection = LoopSection{};
  CurrentPlayClock = PlayClock{};
  ResetErrorMessages();
  ResetPressOnce();
}
