// The input state that backends fill and the kit's input tests read: keyboard in PC scan
// codes (set 1), mouse, joypads, wheel count, window focus and the closed flag.
#pragma once

#include <cstdint>

#include "media/media.h"

enum {
  INPUT_MOUSE_BUTTON_COUNT = MEDIA_MOUSE_BUTTON_COUNT,
  INPUT_JOYPAD_COUNT = MEDIA_JOYPAD_COUNT,
  INPUT_JOYPAD_BUTTON_COUNT = 32,
  INPUT_JOYPAD_HAT_COUNT = 4,
  INPUT_JOYPAD_AXIS_COUNT = 8,
  // An axis counts as input once it is this far from its rest position (a quarter of full scale).
  INPUT_JOYPAD_DEAD_ZONE = 8192,
  INPUT_WHEEL_UNITS_PER_NOTCH = 120,
};

void ResetInputState(void);

void SetKeyState(int keyCode, int down);
void ReleaseAllKeys(void);

void SetMouseButton(int button, int down);
// Pointer position in back-buffer pixels; any position outside 0..1920 x 0..1080 is outside.
void SetMousePosition(int x, int y);
void SetWindowActive(int active);

// Joypads by slot; a disconnected slot reports nothing.
void SetJoypadConnected(int pad, int connected);
void SetJoypadButton(int pad, int button, int down);
void SetJoypadHat(int pad, int hat, int directions);
void SetJoypadAxis(int pad, int axis, int value);
void SetJoypadAxisRest(int pad, int axis, int rest);

// Adds wheel movement in units of 120 per notch, positive away from the user.
void AddWheelUnits(int64_t units);

// Brings the state up to the moment of an input test while the kit runs (the kit's side).
void RefreshKitInput(void);

void MarkWindowClosed(void);
int IsWindowClosed(void);
