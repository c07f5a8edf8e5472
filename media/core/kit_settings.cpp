// The start-up settings calls: each records its value for InitMediaKit and the backends.
#include "media/core/internal/kit_settings.h"

#include <new>

#include "media/media.h"

static KitSettings Settings;

const KitSettings* GetKitSettings(void) { return &Settings; }

int SetLogFileOutput(int on) {
  Settings.LogFileOutput = on != 0;
  return 0;
}

int SetRunWhileInactive(int on) {
  Settings.RunWhileInactive = on != 0;
  return 0;
}

int SetAcceptDroppedFiles(int on) {
  Settings.AcceptDroppedFiles = on != 0;
  return 0;
}

int SetUseSoundDevice(int on) {
  Settings.UseSoundDevice = on != 0;
  return 0;
}

int SetAllowMultipleInstances(int on) {
  Settings.AllowMultipleInstances = on != 0;
  return 0;
}

// Keeps a copy of the title, whatever its length.
int SetWindowTitle(const char* utf8Title) {
  if (utf8Title == nullptr) return -1;
  try {
    Settings.Title = utf8Title;
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return 0;
}

// The back buffer is fixed at 1920 x 1080 x 32; any other mode is refused.
int SetGraphicsMode(int width, int height, int colorDepth, int refreshRate) {
  if (width != MEDIA_SCREEN_WIDTH || height != MEDIA_SCREEN_HEIGHT || colorDepth != 32) return -1;
  Settings.RefreshRate = refreshRate;
  return 0;
}

int SetWindowedMode(int windowed) {
  Settings.Windowed = windowed != 0;
  return 0;
}
