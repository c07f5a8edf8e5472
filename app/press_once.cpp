// One press, one action: the inputs that have acted are held back from the screens' tests
// until a test finds them let go.
#include "app/internal/press_once.h"

#include "app/internal/globals.h"
#include "media/media.h"

static MediaInputSet ActedInputs;  // inputs that have acted and were down at the last test

// What is down now; an acted input found let go may act again at its next press.
static void ReadDownInputs(MediaInputSet* down) {
  GetInputDownSet(down);
  for (int code = 0; code < MEDIA_KEY_CODE_COUNT; code++) ActedInputs.Keys[code] &= down->Keys[code];
  for (int button = 0; button < MEDIA_MOUSE_BUTTON_COUNT; button++)
    ActedInputs.MouseButtons[button] &= down->MouseButtons[button];
  for (int pad = 0; pad < MEDIA_JOYPAD_COUNT; pad++) ActedInputs.Joypads[pad] &= down->Joypads[pad];
}

static bool HasUnactedInput(const MediaInputSet& down) {
  for (int code = 0; code < MEDIA_KEY_CODE_COUNT; code++)
    if (down.Keys[code] && !ActedInputs.Keys[code]) return true;
  for (int button = 0; button < MEDIA_MOUSE_BUTTON_COUNT; button++)
    if (down.MouseButtons[button] && !ActedInputs.MouseButtons[button]) return true;
  for (int pad = 0; pad < MEDIA_JOYPAD_COUNT; pad++)
    if ((down.Joypads[pad] & ~ActedInputs.Joypads[pad]) != 0) return true;
  return false;
}

bool IsAnyPressDown(void) {
  if (!CurrentOptions.PressOnce) return IsAnyInputDown() != 0;
  MediaInputSet down;
  ReadDownInputs(&down);
  return HasUnactedInput(down);
}

bool IsKeyPressDown(int keyCode) {
  if (!CurrentOptions.PressOnce) return IsKeyDown(keyCode) != 0;
  if (keyCode <= 0 || keyCode >= MEDIA_KEY_CODE_COUNT) return false;
  MediaInputSet down;
  ReadDownInputs(&down);
  return down.Keys[keyCode] && !ActedInputs.Keys[keyCode];
}

bool TakeAnyPress(void) {
  if (!CurrentOptions.PressOnce) return IsAnyInputDown() != 0;
  MediaInputSet down;
  ReadDownInputs(&down);
  if (!HasUnactedInput(down)) return false;
  for (int code = 0; code < MEDIA_KEY_CODE_COUNT; code++)
    ActedInputs.Keys[code] = down.Keys[code] && code != MEDIA_KEY_ESCAPE;
  for (int button = 0; button < MEDIA_MOUSE_BUTTON_COUNT; button++)
    ActedInputs.MouseButtons[button] = down.MouseButtons[button];
  for (int pad = 0; pad < MEDIA_JOYPAD_COUNT; pad++) ActedInputs.Joypads[pad] = down.Joypads[pad];
  return true;
}

void ResetPressOnce(void) { ActedInputs = MediaInputSet{}; }
