// Command-line form of the X11 peer, for scripts run by hand (the soak run):
//   tamsurel_x11_peer find TITLE | drop WINDOW PATH... | close WINDOW | key WINDOW KEYSYM-NAME [MS]
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/e2e/x11_peer.h"

int main(int argc, char** argv) {
  if (argc < 3 || !OpenPeerDisplay(nullptr)) {
    fprintf(stderr,
            "usage: %s find TITLE | drop WINDOW PATH... | close WINDOW | key WINDOW NAME [MS] (with DISPLAY "
            "set)\n",
            argv[0]);
    return 2;
  }
  std::string command = argv[1];
  if (command == "find") {
    unsigned long window = WaitForWindowTitled(argv[2], 10000);
    if (window == 0) return 1;
    printf("%lu\n", window);
    return 0;
  }
  unsigned long window = strtoul(argv[2], nullptr, 0);
  if (command == "drop") return DropFilesOnWindow(window, std::vector<std::string>(argv + 3, argv + argc));
  if (command == "key" && (argc == 4 || argc == 5)) {
    // To the window named, even after another program's window took the focus; held for a
    // few refreshes (80 ms unless MS says), so that the player's input test sees it.
    int holdMs = argc == 5 ? atoi(argv[4]) : 80;
    FocusWindow(window);
    SendKey(XStringToKeysym(argv[3]), true);
    usleep(static_cast<useconds_t>(holdMs > 0 ? holdMs : 80) * 1000);
    SendKey(XStringToKeysym(argv[3]), false);
    return 0;
  }
  if (command == "close") {
    AskWindowToClose(window);
    return 0;
  }
  return 2;
}
