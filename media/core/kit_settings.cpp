// The start-up settings calls: each records its value for InitMediaKit and the backends.
#include "media/core/kit_settings.h"

#include <cstring>

#include "media/media.h"

static KitSettings Settings;

// Puts every setting back to what a freshly started program sees.
void ResetKitSettings(void) {
  Settings = KitSettings{};
  Settings.LogFileOutput = 1;
  Settings.UseSoundDevice = 1;
  Settings.Windowed = 1;
  Settings.ScreenWidth = MEDIA_SCREEN_WIDTH;
  Settings.ScreenHeight = MEDIA_SCREEN_HEIGHT;
  Settings.ColorDepth = 32;
  Settings.RefreshRate = 60;
  std::strcpy(Settings.Title, "Tamsurel");
}

// The settings as made so far, at their start values until the first call makes one.
const KitSettings* GetKitSettings(void) {
  static bool ready = false;
  if (!ready) {
    ResetKitSettings();
    ready = true;
  }
  return &Settings;
}

static KitSettings* EditKitSettings(void) {
  GetKitSettings();
  return &Settings;
}

int SetLogFileOutput(int on) {
  EditKitSettings()->LogFileOutput = on != 0;
  return 0;
}

int SetRunWhileInactive(int on) {
  EditKitSettings()->RunWhileInactive = on != 0;
  return 0;
}

int SetAcceptDroppedFiles(int on) {
  EditKitSettings()->AcceptDroppedFiles = on != 0;
  return 0;
}

int SetUseSoundDevice(int on) {
  EditKitSettings()->UseSoundDevice = on != 0;
  return 0;
}

int SetAllowMultipleInstances(int on) {
  EditKitSettings()->AllowMultipleInstances = on != 0;
  return 0;
}

// Keeps a copy of the title; one that does not fit is cut at a whole UTF-8 character.
int SetWindowTitle(const char* utf8Title) {
  if (utf8Title == nullptr) return -1;
  KitSettings* settings = EditKitSettings();
  size_t length = std::strlen(utf8Title);
  if (length >= KIT_TITLE_CAPACITY) {
    length = KIT_TITLE_CAPACITY - 1;
    while (length > 0 && (static_cast<unsigned char>(utf8Title[length]) & 0xC0) == 0x80) --length;
  }
  std::memcpy(settings->Title, utf8Title, length);
  settings->Title[length] = '\0';
  return 0;
}

// The back buffer is fixed at 1920 x 1080 x 32; any other mode is refused.
int SetGraphicsMode(int width, int height, int colorDepth, int refreshRate) {
  if (width != MEDIA_SCREEN_WIDTH || height != MEDIA_SCREEN_HEIGHT || colorDepth != 32) return -1;
  KitSettings* settings = EditKitSettings();
  settings->RefreshRate = refreshRate;
  return 0;
}

int SetWindowedMode(int windowed) {
  EditKitSettings()->Windowed = windowed != 0;
  return 0;
}
