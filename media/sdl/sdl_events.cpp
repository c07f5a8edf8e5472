// The SDL backend's message pump: window, drop, wheel and joypad events into the core, then
// the keyboard, mouse and joypad state as SDL holds it at this moment.
#include <cmath>

#include "media/core/internal/backend_contract.h"
#include "media/core/internal/drop_queue.h"
#include "media/core/internal/input_state.h"
#include "media/media.h"
#include "media/sdl/internal/sdl_backend.h"
#include "media/sdl/internal/sdl_keymap.h"
#include "media/sdl/internal/sdl_letterbox.h"

// Closing the window is the one window event the kit keeps; a window that was uncovered or
// resized needs its picture drawn again, even when nothing in it changed.
static void HandleWindowEvent(const SDL_WindowEvent& event) {
  SDL_Window* window = GetSdlBackend()->Window;
  if (window == nullptr || event.windowID != SDL_GetWindowID(window)) return;
  if (event.event == SDL_WINDOWEVENT_CLOSE) MarkWindowClosed();
  if (event.event == SDL_WINDOWEVENT_EXPOSED || event.event == SDL_WINDOWEVENT_SIZE_CHANGED)
    RedrawAtNextPresent();
}

// Positive away from the user, whatever the system's natural-scrolling setting.
static void HandleWheelEvent(const SDL_MouseWheelEvent& event) {
  double& fraction = GetSdlBackend()->WheelUnitFraction;
  double notches = event.preciseY;
  if (event.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
  fraction += notches * 120.0;
  double whole = std::trunc(fraction);
  fraction -= whole;
  AddWheelUnits(static_cast<int64_t>(whole));
}

static void HandleDropEvent(const SDL_DropEvent& event) {
  if (event.file == nullptr) return;
  OfferDroppedPath(event.file);
  SDL_free(event.file);
}

// Rebuilds the key state from what SDL holds now: a key pressed and released between two
// pumps is never seen, and a held key is seen at every pump.
static void ReadKeyboard(void) {
  int count = 0;
  const Uint8* keys = SDL_GetKeyboardState(&count);
  ReleaseAllKeys();
  for (int scancode = 0; scancode < count; ++scancode) {
    if (!keys[scancode]) continue;
    SDL_Scancode key = static_cast<SDL_Scancode>(scancode);
    SetKeyState(MapScancodeInLayout(scancode, SDL_GetKeyFromScancode(key)), 1);
  }
}

// The pointer is on the client area only while SDL gives the window the mouse focus.
static void ReadMouse(void) {
  SDL_Window* window = GetSdlBackend()->Window;
  int windowX = 0, windowY = 0;
  Uint32 buttons = SDL_GetMouseState(&windowX, &windowY);
  for (int button = 0; button < INPUT_MOUSE_BUTTON_COUNT; ++button)
    SetMouseButton(button, (buttons & SDL_BUTTON(button + 1)) != 0);
  bool pointerOnWindow = window != nullptr && SDL_GetMouseFocus() == window;
  // Without a window manager (focus follows the pointer) no window ever holds the focus;
  // the window under the pointer is then the one the user works in.
  SDL_Window* focus = SDL_GetKeyboardFocus();
  SetWindowActive(window != nullptr && (focus == window || (focus == nullptr && pointerOnWindow)));
  if (!pointerOnWindow) {
    SetMousePosition(-1, -1);
    return;
  }
  int width = 0, height = 0, x = 0, y = 0;
  SDL_GetWindowSize(window, &width, &height);
  MapWindowToBackBuffer(windowX, windowY, width, height, &x, &y);
  SetMousePosition(x, y);
}

void PumpBackendEvents(void) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT: MarkWindowClosed(); break;
      case SDL_WINDOWEVENT: HandleWindowEvent(event.window); break;
      case SDL_MOUSEWHEEL: HandleWheelEvent(event.wheel); break;
      case SDL_DROPFILE: HandleDropEvent(event.drop); break;
      case SDL_DROPTEXT: SDL_free(event.drop.file); break;
      case SDL_JOYDEVICEADDED: OpenJoypad(event.jdevice.which); break;
      case SDL_JOYDEVICEREMOVED: CloseJoypad(event.jdevice.which); break;
      default: break;
    }
  }
  EndX11DragAnswer();
  ReadKeyboard();
  ReadMouse();
  ReadJoypads();
}

// SDL brings its keyboard, mouse and joypad state up to date as it gathers events; the
// events themselves stay queued for the next pump.
void RefreshBackendInput(void) {
  SDL_PumpEvents();
  EndX11DragAnswer();
  ReadKeyboard();
  ReadMouse();
  ReadJoypads();
}
