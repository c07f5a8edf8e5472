// The keyboard, mouse, joypad and wheel state behind the kit's input tests, and the window's
// closed flag that makes the message pump report -1 for ever after.
#include "media/core/internal/input_state.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "media/media.h"

struct JoypadState {
  int Connected;
  uint8_t Buttons[INPUT_JOYPAD_BUTTON_COUNT];
  uint8_t Hats[INPUT_JOYPAD_HAT_COUNT];
  int Axes[INPUT_JOYPAD_AXIS_COUNT];
  int AxisRest[INPUT_JOYPAD_AXIS_COUNT];
};

struct InputState {
  uint8_t Keys[MEDIA_KEY_CODE_COUNT];
  uint8_t MouseButtons[INPUT_MOUSE_BUTTON_COUNT];
  int MouseX;
  int MouseY;
  int WindowActive;
  JoypadState Joypads[INPUT_JOYPAD_COUNT];
  int64_t WheelUnits;
  int WindowClosed;
};

static InputState Input;

// Starts with nothing down, the pointer outside the window and the window active.
void ResetInputState(void) {
  Input = InputState{};
  Input.MouseX = -1;
  Input.MouseY = -1;
  Input.WindowActive = 1;
}

void SetKeyState(int keyCode, int down) {
  if (keyCode <= 0 || keyCode >= MEDIA_KEY_CODE_COUNT) return;
  Input.Keys[keyCode] = down != 0;
}

void ReleaseAllKeys(void) { std::memset(Input.Keys, 0, sizeof Input.Keys); }

int IsKeyDown(int keyCode) {
  if (keyCode <= 0 || keyCode >= MEDIA_KEY_CODE_COUNT) return 0;
  RefreshKitInput();
  return Input.Keys[keyCode];
}

void SetMouseButton(int button, int down) {
  if (button < 0 || button >= INPUT_MOUSE_BUTTON_COUNT) return;
  Input.MouseButtons[button] = down != 0;
}

void SetMousePosition(int x, int y) {
  Input.MouseX = x;
  Input.MouseY = y;
}

void SetWindowActive(int active) { Input.WindowActive = active != 0; }

static JoypadState* FindJoypad(int pad) {
  if (pad < 0 || pad >= INPUT_JOYPAD_COUNT) return nullptr;
  return &Input.Joypads[pad];
}

// A newly connected or removed pad starts from nothing pressed and every axis at rest.
void SetJoypadConnected(int pad, int connected) {
  JoypadState* joypad = FindJoypad(pad);
  if (joypad == nullptr) return;
  *joypad = JoypadState{};
  joypad->Connected = connected != 0;
}

void SetJoypadButton(int pad, int button, int down) {
  JoypadState* joypad = FindJoypad(pad);
  if (joypad == nullptr || button < 0 || button >= INPUT_JOYPAD_BUTTON_COUNT) return;
  joypad->Buttons[button] = down != 0;
}

void SetJoypadHat(int pad, int hat, int directions) {
  JoypadState* joypad = FindJoypad(pad);
  if (joypad == nullptr || hat < 0 || hat >= INPUT_JOYPAD_HAT_COUNT) return;
  joypad->Hats[hat] = static_cast<uint8_t>(directions & 0x0F);
}

void SetJoypadAxis(int pad, int axis, int value) {
  JoypadState* joypad = FindJoypad(pad);
  if (joypad == nullptr || axis < 0 || axis >= INPUT_JOYPAD_AXIS_COUNT) return;
  joypad->Axes[axis] = value;
}

// Some axes (raw triggers) rest at one end of their range, not in the middle.
void SetJoypadAxisRest(int pad, int axis, int rest) {
  JoypadState* joypad = FindJoypad(pad);
  if (joypad == nullptr || axis < 0 || axis >= INPUT_JOYPAD_AXIS_COUNT) return;
  joypad->AxisRest[axis] = rest;
}

// A pad's input as the bits of MediaInputSet: its buttons, its hat directions, and each axis
// past the dead zone on one side of its rest.
static uint64_t GetPadInputBits(const JoypadState& joypad) {
  if (!joypad.Connected) return 0;
  uint64_t bits = 0;
  for (int button = 0; button < INPUT_JOYPAD_BUTTON_COUNT; ++button)
    if (joypad.Buttons[button]) bits |= uint64_t{1} << button;
  for (int hat = 0; hat < INPUT_JOYPAD_HAT_COUNT; ++hat)
    bits |= static_cast<uint64_t>(joypad.Hats[hat]) << (INPUT_JOYPAD_BUTTON_COUNT + 4 * hat);
  for (int axis = 0; axis < INPUT_JOYPAD_AXIS_COUNT; ++axis) {
    int offset = joypad.Axes[axis] - joypad.AxisRest[axis];
    int side = offset <= -INPUT_JOYPAD_DEAD_ZONE ? 0 : offset >= INPUT_JOYPAD_DEAD_ZONE ? 1 : -1;
    if (side >= 0)
      bits |= uint64_t{1} << (INPUT_JOYPAD_BUTTON_COUNT + 4 * INPUT_JOYPAD_HAT_COUNT + 2 * axis + side);
  }
  return bits;
}

// The lock keys of a Japanese keyboard toggle modes rather than act as keys.
static int IsModeToggleKey(int keyCode) {
  return keyCode == MEDIA_KEY_CAPSLOCK || keyCode == MEDIA_KEY_KANA || keyCode == MEDIA_KEY_KANJI;
}

// A click counts only where the program can see it: its window active and the pointer on the
// client area, both far edges included.
static int IsMouseCounted(void) {
  if (!Input.WindowActive) return 0;
  if (Input.MouseX < 0 || Input.MouseX > MEDIA_SCREEN_WIDTH) return 0;
  if (Input.MouseY < 0 || Input.MouseY > MEDIA_SCREEN_HEIGHT) return 0;
  return 1;
}

int GetInputDownSet(MediaInputSet* down) {
  if (down == nullptr) return -1;
  RefreshKitInput();
  *down = MediaInputSet{};
  for (int code = 1; code < MEDIA_KEY_CODE_COUNT; ++code)
    down->Keys[code] = Input.Keys[code] && !IsModeToggleKey(code);
  if (IsMouseCounted()) std::memcpy(down->MouseButtons, Input.MouseButtons, sizeof down->MouseButtons);
  for (int pad = 0; pad < INPUT_JOYPAD_COUNT; ++pad) down->Joypads[pad] = GetPadInputBits(Input.Joypads[pad]);
  return 0;
}

int IsAnyInputDown(void) {
  MediaInputSet down;
  GetInputDownSet(&down);
  for (uint8_t key : down.Keys)
    if (key) return 1;
  for (uint8_t button : down.MouseButtons)
    if (button) return 1;
  for (uint64_t pad : down.Joypads)
    if (pad) return 1;
  return 0;
}

// Saturates rather than wraps, so a runaway device cannot flip the sign of the count.
void AddWheelUnits(int64_t units) {
  const int64_t limit = static_cast<int64_t>(INT_MAX) * INPUT_WHEEL_UNITS_PER_NOTCH;
  int64_t sum = Input.WheelUnits + units;
  if (sum > limit) sum = limit;
  if (sum < -limit) sum = -limit;
  Input.WheelUnits = sum;
}

// Whole notches toward zero; the part of a notch stays in the count for a later query.
int TakeWheelNotches(int reset) {
  int64_t notches = Input.WheelUnits / INPUT_WHEEL_UNITS_PER_NOTCH;
  if (reset) Input.WheelUnits -= notches * INPUT_WHEEL_UNITS_PER_NOTCH;
  return static_cast<int>(notches);
}

void MarkWindowClosed(void) { Input.WindowClosed = 1; }

int IsWindowClosed(void) { return Input.WindowClosed; }
