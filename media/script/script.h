// The scripted backend as tests drive it: no display and no audio device, virtual time,
// input scheduled by pass number, and every presented picture open to inspection.
//
// Passes. The pass number is the number of presents made since InitMediaKit. Input
// scheduled for pass N takes effect at the first PumpMessages after the Nth present (for
// pass 0: the first pump after InitMediaKit), so the input tests that follow that pump see
// it. Input state then stays as the last event left it: a key scheduled down at pass 3 and
// up at pass 9 is down for every test from the pump after the 3rd present to the pump after
// the 9th. The picture given to the present hook with index N is the (N+1)th present.
//
// A typical whole-program test:
//   ResetScript();
//   ScheduleDroppedPath(2, "/tmp/x/tone.wav");
//   ScheduleKeyDown(10, MEDIA_KEY_ESCAPE);
//   ScheduleWindowClose(90);
//   int code = RunTamsurel();
//   ... inspect GetLastPresentedPicture(), GetScriptPresentCount(), captured audio ...
//
// Time. Virtual time starts at 0 at InitMediaKit; each present adds one refresh (1000 ticks,
// 1/60 s) and each WaitMilliseconds(ms) adds 60 * ms ticks; nothing really sleeps.
//
// Safety. A run that never closes its window is closed by the backend itself after
// GetScriptPassLimit() presents (see SetScriptPassLimit), so a faulty program under test
// ends instead of hanging; DidScriptHitPassLimit() tells a test that this happened.
#pragma once

#include <cstdint>

#include "media/media.h"

// Clears the schedule, the present hook, the pictures, the counters, a pending init failure,
// the pass limit, the start-up settings and a held sound device rate. Call it before each run.
void ResetScript(void);

// Keyboard, in the kit's key codes (MEDIA_KEY_*, PC scan codes set 1).
void ScheduleKeyDown(int pass, int keyCode);
void ScheduleKeyUp(int pass, int keyCode);
// A key change at pump `pump` (0 for the first) after the present of `pass`, for input that
// changes between two tests of one pass; the events above all come at its first pump.
void ScheduleKeyAtPump(int pass, int pump, int keyCode, int down);

// Mouse buttons (0 left, 1 right, 2 middle) pressed or released with the pointer moved to
// (x, y) in back-buffer pixels; the pointer starts outside the window (-1, -1).
void ScheduleMouseButton(int pass, int button, int down, int x, int y);
void ScheduleMouseMove(int pass, int x, int y);
// The window starts active; an inactive window ignores mouse buttons in the any-input test.
void ScheduleWindowActive(int pass, int active);

// Wheel movement in whole notches (positive away from the user) or in raw units (120 per notch).
void ScheduleWheelNotches(int pass, int notches);
void ScheduleWheelUnits(int pass, int units);

// Joypad `pad` (0..15) is connected at its first event; an axis value is -32768..32767.
void ScheduleJoypadButton(int pass, int pad, int button, int down);
void ScheduleJoypadAxis(int pass, int pad, int axis, int value);

// One dropped file, or several dropped at once (queued in the order given); ignored, as on
// the real window, unless the program has made the setting that accepts dropped files.
void ScheduleDroppedPath(int pass, const char* path);
void ScheduleDroppedPaths(int pass, const char* const* paths, int count);
// The same drop at pump `pump` after the present of `pass`, as for ScheduleKeyAtPump.
void ScheduleDroppedPathsAtPump(int pass, int pump, const char* const* paths, int count);

// The user closes the window: from that pump on PumpMessages returns -1.
void ScheduleWindowClose(int pass);
void ScheduleWindowCloseAtPump(int pass, int pump);

// Makes the next InitMediaKit fail (once), as when no window can be opened.
void FailNextMediaKitInit(void);

// Called at every present with the pass index and the back buffer as presented
// (MEDIA_SCREEN_WIDTH x MEDIA_SCREEN_HEIGHT pixels 0x00RRGGBB, valid during the call only).
typedef void (*ScriptPresentHook)(int pass, const uint32_t* pixels, void* user);
void SetScriptPresentHook(ScriptPresentHook hook, void* user);

// A copy of the last presented picture (black before the first present); it survives
// EndMediaKit so a test can look at it after the program has returned.
const uint32_t* GetLastPresentedPicture(void);
int GetScriptPresentCount(void);
int GetScriptInitCount(void);  // successful InitMediaKit calls since ResetScript
int GetScriptEndCount(void);   // EndMediaKit calls that ended a running kit

void SetScriptPassLimit(int presents);
int GetScriptPassLimit(void);
int DidScriptHitPassLimit(void);

// A rectangle of back-buffer pixels, Right and Bottom exclusive; Found is 0 when no pixel
// qualified (the other fields are then 0).
struct ScriptBox {
  int Found;
  int Left;
  int Top;
  int Right;
  int Bottom;
};

// The smallest box holding every pixel of `pixels` inside the region (clipped to the buffer)
// whose red, green or blue exceeds `threshold` (0: any pixel that is not black).
ScriptBox FindLitBox(const uint32_t* pixels, int left, int top, int right, int bottom, int threshold);
// How many pixels of the region exceed `threshold` as above.
int CountLitPixels(const uint32_t* pixels, int left, int top, int right, int bottom, int threshold);
// One pixel of a picture, 0 outside the buffer.
uint32_t GetPicturePixel(const uint32_t* pixels, int x, int y);
