// Start-up settings of the media kit as the program made them, for the backends and the
// sound service to read when the kit starts. Each field holds what a fresh program sees.
#pragma once

#include <string>

struct KitSettings {
  int LogFileOutput = 1;     // recorded only: the kit writes no log file on Linux
  int RunWhileInactive = 0;  // joypads are read while another window has the focus
  int AcceptDroppedFiles = 0;
  int UseSoundDevice = 1;          // else the silent real-time output
  int AllowMultipleInstances = 0;  // recorded only: nothing stops a second instance on Linux
  int Windowed = 1;
  int RefreshRate = 60;  // recorded only: present follows the display's own refresh
  std::string Title = "Tamsurel";
};

const KitSettings* GetKitSettings(void);
