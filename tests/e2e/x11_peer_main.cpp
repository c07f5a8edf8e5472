// Command-line form of the X11 peer, for scripts run by hand (the soak run):
//   tamsurel_x11_peer find TITLE | drop WINDOW PATH... | close WINDOW
#include <cstdio>
#include <cstdlib>
#include <string>

#include "e2e/x11_peer.h"

int main(int argc, char** argv) {
  if (argc < 3 || !OpenPeerDisplay(nullptr)) {
    fprintf(stderr, "usage: %s find TITLE | drop WINDOW PATH... | close WINDOW (with DISPLAY set)\n", argv[0]);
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
  if (command == "close") {
    AskWindowToClose(window);
    return 0;
  }
  return 2;
}
