// The desktop side of the real-window tests: finds a window by title, drops files on it the way
// a file manager does (XDND, text/uri-list of file:// URIs), sends real input through XTEST,
// asks the window to close as a window manager does, and reads back what it shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

bool OpenPeerDisplay(const char* name);
void ClosePeerDisplay(void);

// The first window titled `title`, waiting up to `timeoutMs`; 0 when none appears.
unsigned long WaitForWindowTitled(const char* title, int timeoutMs);
std::string GetWindowTitle(unsigned long window);
bool GetWindowSize(unsigned long window, int* width, int* height);

// Drops the files on the window's centre and waits for the drop to finish: 0, or 1 with a reason on stderr.
int DropFilesOnWindow(unsigned long window, const std::vector<std::string>& paths);
// The same with `list` as the drop's text/uri-list data, as it stands: a faulty or hostile
// program's list. `accepted` is set to whether the window said it took the drop.
int DropUriListOnWindow(unsigned long window, const std::string& list, bool* accepted = nullptr);
// A file:// URI of `path`, percent-encoded as file managers write it.
std::string FileUri(const std::string& path);
// Starts a drag over the window's centre (XdndEnter, XdndPosition), optionally cancels it
// (XdndLeave), and destroys the drag's source window before the window can answer it.
void AbandonDragOnWindow(unsigned long window, bool leave);
// A drag a faulty or hostile program may send: an XdndEnter offering atoms no client made
// (inline, or in an XdndTypeList), or one whose source is named as a window of the target's
// own connection that does not exist; then a position and a drop. Returns at once.
enum class BadDrag { MISSING_ATOMS, LIST_OF_MISSING_ATOMS, SOURCE_IN_TARGETS_RANGE };
void SendBadDragToWindow(unsigned long window, BadDrag kind);
// Destroys another client's window, which X allows any client to do.
void DestroyWindowOf(unsigned long window);
// Gives the window the input focus, as a window manager does when the window is clicked.
void FocusWindow(unsigned long window);
// Sends WM_DELETE_WINDOW, as a window manager's close button does.
void AskWindowToClose(unsigned long window);

// Real input events through XTEST; `keysym` is an X keysym (XK_Escape, XK_Shift_L, ...).
void SendKey(unsigned long keysym, bool down);
void SendPointerTo(unsigned long window, int x, int y);
void SendButton(unsigned button, bool down);

// The window's pixels as 0x00RRGGBB, row by row.
bool GrabWindowPixels(unsigned long window, std::vector<uint32_t>* pixels, int* width, int* height);
