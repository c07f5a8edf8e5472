// The input schedule of the scripted backend: events keyed by pass number, kept in pass
// order and applied to the core's input state by the message pump.
#include <algorithm>
#include <string>
#include <vector>

#include "media/core/internal/drop_queue.h"
#include "media/core/internal/input_state.h"
#include "media/media.h"
#include "media/script/internal/script_internal.h"
#include "media/script/script.h"

enum ScriptEventKind {
  SCRIPT_KEY,
  SCRIPT_MOUSE_BUTTON,
  SCRIPT_MOUSE_MOVE,
  SCRIPT_WINDOW_ACTIVE,
  SCRIPT_WHEEL,
  SCRIPT_JOYPAD_BUTTON,
  SCRIPT_JOYPAD_AXIS,
  SCRIPT_DROP,
  SCRIPT_WINDOW_CLOSE,
};

struct ScriptEvent {
  int Pass;
  int Pump;  // which pump after the pass's present applies it, 0 for the first
  ScriptEventKind Kind;
  int Values[4];
  std::vector<std::string> Paths;
};

static std::vector<ScriptEvent> Schedule;
// Events before this index have been applied in the current run.
static size_t NextEvent = 0;
static uint8_t JoypadSeen[INPUT_JOYPAD_COUNT];

// Inserts behind every event of the same or an earlier pass and pump, so events of one pump
// keep the order in which the test scheduled them.
static void AddEvent(ScriptEvent event) {
  if (event.Pass < 0) event.Pass = 0;
  if (event.Pump < 0) event.Pump = 0;
  auto place = std::upper_bound(Schedule.begin(), Schedule.end(), event,
                                [](const ScriptEvent& a, const ScriptEvent& b) {
                                  return a.Pass < b.Pass || (a.Pass == b.Pass && a.Pump < b.Pump);
                                });
  Schedule.insert(place, std::move(event));
}

static void AddValueEvent(int pass, ScriptEventKind kind, int a, int b, int c, int d) {
  AddEvent(ScriptEvent{pass, 0, kind, {a, b, c, d}, {}});
}

void ScheduleKeyDown(int pass, int keyCode) { AddValueEvent(pass, SCRIPT_KEY, keyCode, 1, 0, 0); }
void ScheduleKeyUp(int pass, int keyCode) { AddValueEvent(pass, SCRIPT_KEY, keyCode, 0, 0, 0); }

void ScheduleKeyAtPump(int pass, int pump, int keyCode, int down) {
  AddEvent(ScriptEvent{pass, pump, SCRIPT_KEY, {keyCode, down != 0, 0, 0}, {}});
}

void ScheduleMouseButton(int pass, int button, int down, int x, int y) {
  AddValueEvent(pass, SCRIPT_MOUSE_BUTTON, button, down, x, y);
}

void ScheduleMouseMove(int pass, int x, int y) { AddValueEvent(pass, SCRIPT_MOUSE_MOVE, x, y, 0, 0); }

void ScheduleWindowActive(int pass, int active) {
  AddValueEvent(pass, SCRIPT_WINDOW_ACTIVE, active, 0, 0, 0);
}

void ScheduleWheelUnits(int pass, int units) { AddValueEvent(pass, SCRIPT_WHEEL, units, 0, 0, 0); }

void ScheduleWheelNotches(int pass, int notches) {
  ScheduleWheelUnits(pass, notches * INPUT_WHEEL_UNITS_PER_NOTCH);
}

void ScheduleJoypadButton(int pass, int pad, int button, int down) {
  AddValueEvent(pass, SCRIPT_JOYPAD_BUTTON, pad, button, down, 0);
}

void ScheduleJoypadAxis(int pass, int pad, int axis, int value) {
  AddValueEvent(pass, SCRIPT_JOYPAD_AXIS, pad, axis, value, 0);
}

void ScheduleDroppedPathsAtPump(int pass, int pump, const char* const* paths, int count) {
  ScriptEvent event{pass, pump, SCRIPT_DROP, {0, 0, 0, 0}, {}};
  for (int i = 0; i < count; ++i)
    if (paths[i] != nullptr) event.Paths.emplace_back(paths[i]);
  AddEvent(std::move(event));
}

void ScheduleDroppedPaths(int pass, const char* const* paths, int count) {
  ScheduleDroppedPathsAtPump(pass, 0, paths, count);
}

void ScheduleDroppedPath(int pass, const char* path) { ScheduleDroppedPaths(pass, &path, 1); }

void ScheduleWindowCloseAtPump(int pass, int pump) {
  AddEvent(ScriptEvent{pass, pump, SCRIPT_WINDOW_CLOSE, {0, 0, 0, 0}, {}});
}

void ScheduleWindowClose(int pass) { ScheduleWindowCloseAtPump(pass, 0); }

// A pad appears the first time the schedule touches it, as if plugged in then.
static void ConnectJoypadOnce(int pad) {
  if (pad < 0 || pad >= INPUT_JOYPAD_COUNT || JoypadSeen[pad]) return;
  JoypadSeen[pad] = 1;
  SetJoypadConnected(pad, 1);
}

// Turns one scheduled event into what a backend would have reported for it.
static void ApplyEvent(const ScriptEvent& event) {
  const int* v = event.Values;
  switch (event.Kind) {
    case SCRIPT_KEY: SetKeyState(v[0], v[1]); break;
    case SCRIPT_MOUSE_BUTTON:
      SetMousePosition(v[2], v[3]);
      SetMouseButton(v[0], v[1]);
      break;
    case SCRIPT_MOUSE_MOVE: SetMousePosition(v[0], v[1]); break;
    case SCRIPT_WINDOW_ACTIVE: SetWindowActive(v[0]); break;
    case SCRIPT_WHEEL: AddWheelUnits(v[0]); break;
    case SCRIPT_JOYPAD_BUTTON:
      ConnectJoypadOnce(v[0]);
      SetJoypadButton(v[0], v[1], v[2]);
      break;
    case SCRIPT_JOYPAD_AXIS:
      ConnectJoypadOnce(v[0]);
      SetJoypadAxis(v[0], v[1], v[2]);
      break;
    case SCRIPT_DROP:
      for (const std::string& path : event.Paths) OfferDroppedPath(path.c_str());
      break;
    case SCRIPT_WINDOW_CLOSE: MarkWindowClosed(); break;
  }
}

void ApplyScheduledInput(int presents, int pump) {
  while (NextEvent < Schedule.size() &&
         (Schedule[NextEvent].Pass < presents ||
          (Schedule[NextEvent].Pass == presents && Schedule[NextEvent].Pump <= pump)))
    ApplyEvent(Schedule[NextEvent++]);
}

// Rewinds the schedule so that the next run replays it from pass 0.
void RewindSchedule(void) {
  NextEvent = 0;
  std::fill(std::begin(JoypadSeen), std::end(JoypadSeen), 0);
}

void ClearSchedule(void) {
  Schedule.clear();
  RewindSchedule();
}
