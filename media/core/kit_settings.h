// Start-up settings of the media kit as the program made them, for the backends and the
// sound service to read when the kit starts.
#pragma once

enum { KIT_TITLE_CAPACITY = 256 };

struct KitSettings {
  int LogFileOutput;
  int RunWhileInactive;
  int AcceptDroppedFiles;
  int UseSoundDevice;
  int AllowMultipleInstances;
  int Windowed;
  int ScreenWidth;
  int ScreenHeight;
  int ColorDepth;
  int RefreshRate;
  char Title[KIT_TITLE_CAPACITY];
};

const KitSettings* GetKitSettings(void);
// Returns every setting to its value at program start.
void ResetKitSettings(void);
