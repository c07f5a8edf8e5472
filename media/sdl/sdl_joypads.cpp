// Joypads on the SDL backend: opened as SDL announces them (also while the program runs),
// each in a slot of the core's joypad state, and read after every pump.
#include <algorithm>
#include <iterator>

#include "media/core/internal/input_state.h"
#include "media/sdl/internal/sdl_backend.h"

// Keeps a table of open SDL joysticks in which a null entry is a free slot and the entry's index
// is the pad number given to the core. Opening fills a slot and tells the core, reading copies the
// state of each filled slot into the core, and closing empties slots again. The pad number thus
// stays the same for as long as the joystick is open.
void OpenJoypad(int deviceIndex) {
  auto& slots = GetSdlBackend()->JoypadSlots;
  SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  // A joystick announced twice keeps its first slot instead of taking a second one.
  for (SDL_Joystick* open : slots)
    if (open != nullptr && SDL_JoystickInstanceID(open) == instance) return;
  // The lowest free slot wins: with 0 and 2 taken, the next joystick becomes pad 1. When all are
  // taken it is ignored.
  SDL_Joystick** slot = std::find(std::begin(slots), std::end(slots), nullptr);
  if (slot == std::end(slots)) return;
  SDL_Joystick* joystick = SDL_JoystickOpen(deviceIndex);
  if (joystick == nullptr) return;
  *slot = joystick;
  int pad = static_cast<int>(slot - slots);
  SetJoypadConnected(pad, 1);
  // Triggers rest at one end of their range: measure movement from where each axis began.
  int axes = std::min(SDL_JoystickNumAxes(joystick), static_cast<int>(INPUT_JOYPAD_AXIS_COUNT));
  for (int axis = 0; axis < axes; ++axis) {
    Sint16 rest = 0;
    if (SDL_JoystickGetAxisInitialState(joystick, axis, &rest)) SetJoypadAxisRest(pad, axis, rest);
  }
}

// Takes the instance ID, not a device index, because indexes shift as joysticks come and go. An ID
// that holds no slot changes nothing.
void CloseJoypad(SDL_JoystickID instance) {
  auto& slots = GetSdlBackend()->JoypadSlots;
  for (int pad = 0; pad < INPUT_JOYPAD_COUNT; ++pad) {
    if (slots[pad] == nullptr || SDL_JoystickInstanceID(slots[pad]) != instance) continue;
    SDL_JoystickClose(slots[pad]);
    slots[pad] = nullptr;
    SetJoypadConnected(pad, 0);
  }
}

void CloseAllJoypads(void) {
  auto& slots = GetSdlBackend()->JoypadSlots;
  for (int pad = 0; pad < INPUT_JOYPAD_COUNT; ++pad) {
    if (slots[pad] != nullptr) SDL_JoystickClose(slots[pad]);
    slots[pad] = nullptr;
  }
}

void ReadJoypads(void) {
  auto& slots = GetSdlBackend()->JoypadSlots;
  for (int pad = 0; pad < INPUT_JOYPAD_COUNT; ++pad) {
    SDL_Joystick* joystick = slots[pad];
    if (joystick == nullptr) continue;
    // Controls beyond what the core has room for are left unread, which keeps the indexes within
    // its ranges.
    int buttons = std::min(SDL_JoystickNumButtons(joystick), static_cast<int>(INPUT_JOYPAD_BUTTON_COUNT));
    for (int button = 0; button < buttons; ++button)
      SetJoypadButton(pad, button, SDL_JoystickGetButton(joystick, button));
    int hats = std::min(SDL_JoystickNumHats(joystick), static_cast<int>(INPUT_JOYPAD_HAT_COUNT));
    for (int hat = 0; hat < hats; ++hat) SetJoypadHat(pad, hat, SDL_JoystickGetHat(joystick, hat));
    int axes = std::min(SDL_JoystickNumAxes(joystick), static_cast<int>(INPUT_JOYPAD_AXIS_COUNT));
    for (int axis = 0; axis < axes; ++axis) SetJoypadAxis(pad, axis, SDL_JoystickGetAxis(joystick, axis));
  }
}
