// The any-input test's exclusions and its mouse rule, the joypad dead zone, the set of inputs
// down that it counts, and the wheel count that keeps the part of a notch.
#include <gtest/gtest.h>

#include <cstring>

#include "media/core/internal/input_state.h"
#include "media/media.h"

// Puts keys, mouse, joypads and wheel into chosen states through the setters, then checks what the
// any-input test, the set of inputs down and the wheel count make of them. All of these work on
// one state shared by the whole program, so a test calls ResetInputState before its first setter,
// and the table-driven key, mouse and down-set tests call it again for each row. The wheel tests
// reset only once, because their steps build on the units left by the step before.
TEST(AnyInput, EveryKeyButTheModeTogglesCounts) {
  const struct {
    int Code;
    int Counts;
  } keys[] = {{MEDIA_KEY_CAPSLOCK, 0}, {MEDIA_KEY_KANA, 0},
              {MEDIA_KEY_KANJI, 0},    {MEDIA_KEY_ESCAPE, 1},
              {MEDIA_KEY_LSHIFT, 1},   {MEDIA_KEY_RSHIFT, 1},
              {68, 1} /* F10 */,       {57, 1} /* space */,
              {211, 1} /* Delete */,   {255, 1}};
  for (const auto& key : keys) {
    ResetInputState();
    SetKeyState(key.Code, 1);
    EXPECT_EQ(IsKeyDown(key.Code), 1);
    EXPECT_EQ(IsAnyInputDown() != 0, key.Counts != 0) << "key " << key.Code;
  }
  ResetInputState();
  SetKeyState(MEDIA_KEY_CAPSLOCK, 1);
  SetKeyState(MEDIA_KEY_KANA, 1);
  SetKeyState(MEDIA_KEY_KANJI, 1);
  EXPECT_EQ(IsAnyInputDown(), 0);
  // The three toggles are still held here, so the answer has to come from key 30 alone and fall
  // back to 0 on its release.
  SetKeyState(30, 1);
  EXPECT_NE(IsAnyInputDown(), 0);
  SetKeyState(30, 0);
  EXPECT_EQ(IsAnyInputDown(), 0);
}

TEST(AnyInput, OutOfRangeKeyCodesAreIgnored) {
  ResetInputState();
  // Code 0 is refused like a negative one, and MEDIA_KEY_CODE_COUNT is itself one past the last
  // valid code.
  const int codes[] = {-1, 0, MEDIA_KEY_CODE_COUNT, 100000};
  for (int code : codes) {
    SetKeyState(code, 1);
    EXPECT_EQ(IsKeyDown(code), 0);
  }
  // Catches a refused code that was stored under some other key.
  EXPECT_EQ(IsAnyInputDown(), 0);
}

TEST(AnyInput, MouseCountsOnlyInsideTheActiveClientArea) {
  const struct {
    // Both far edges belong to the area: x = 1920 and y = 1080 count, 1921 and 1081 do not.
    int Active, X, Y, Counts;
  } cases[] = {
      {1, 0, 0, 1},      {1, 1920, 1080, 1}, {1, 1920, 0, 1},   {1, 0, 1080, 1},
      {1, 960, 540, 1},  {1, -1, 540, 0},    {1, 1921, 540, 0}, {1, 960, -1, 0},
      {1, 960, 1081, 0}, {0, 960, 540, 0},   {0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    for (int button = 0; button < 3; ++button) {
      ResetInputState();
      SetWindowActive(c.Active);
      SetMousePosition(c.X, c.Y);
      SetMouseButton(button, 1);
      EXPECT_EQ(IsAnyInputDown() != 0, c.Counts != 0) << c.Active << " " << c.X << "," << c.Y;
    }
  }
  ResetInputState();
  SetMousePosition(10, 10);
  EXPECT_EQ(IsAnyInputDown(), 0);  // a pointer with no button down is no input
}

TEST(AnyInput, JoypadButtonsHatsAndAxesPastTheDeadZone) {
  ResetInputState();
  SetJoypadButton(3, 5, 1);
  EXPECT_EQ(IsAnyInputDown(), 0);  // a slot with no pad connected reports nothing
  SetJoypadConnected(3, 1);
  // The press made before connecting is not remembered; the button must be set again to count.
  EXPECT_EQ(IsAnyInputDown(), 0);
  SetJoypadButton(3, 5, 1);
  EXPECT_NE(IsAnyInputDown(), 0);
  SetJoypadButton(3, 5, 0);
  SetJoypadHat(3, 0, 0x04);
  EXPECT_NE(IsAnyInputDown(), 0);
  SetJoypadHat(3, 0, 0);
  // The threshold is inclusive and works both ways: one unit short of the dead zone is nothing,
  // exactly the dead zone counts, here on the negative side.
  SetJoypadAxis(3, 1, INPUT_JOYPAD_DEAD_ZONE - 1);
  EXPECT_EQ(IsAnyInputDown(), 0);
  SetJoypadAxis(3, 1, -INPUT_JOYPAD_DEAD_ZONE);
  EXPECT_NE(IsAnyInputDown(), 0);
  SetJoypadAxis(3, 1, 0);
  // A trigger resting at one end of its range is no input until it moves.
  SetJoypadAxisRest(3, 4, -32768);
  SetJoypadAxis(3, 4, -32768);
  EXPECT_EQ(IsAnyInputDown(), 0);
  // Travel is measured from the rest position, so a centred reading of 0 is 32768 units away from
  // a rest of -32768.
  SetJoypadAxis(3, 4, 0);
  EXPECT_NE(IsAnyInputDown(), 0);
  // Axis 4 is still away from its rest, so only the disconnection can silence the pad.
  SetJoypadConnected(3, 0);
  EXPECT_EQ(IsAnyInputDown(), 0);
}

// The set names each input the any-input test counts, and only those, one flag or bit each.
TEST(AnyInput, TheDownSetNamesEachInputThatCounts) {
  enum Place { NOWHERE, KEY, MOUSE, PAD };
  const struct {
    const char* Name;
    void (*Press)(void);
    Place Where;
    // Buttons take bits 0 to 31, hats four bits each from 32, axes two each from 48, below rest
    // before above. Hat 1 with value 0x04 (bit 2) gives 32 + 4 + 2 = 38; axis 7 above its rest
    // gives 48 + 15 = 63. Unused for NOWHERE.
    int Index;  // key code, mouse button, or bit of pad 2
  } inputs[] = {
      {"space", [] { SetKeyState(57, 1); }, KEY, 57},
      {"Escape", [] { SetKeyState(MEDIA_KEY_ESCAPE, 1); }, KEY, MEDIA_KEY_ESCAPE},
      {"Kana", [] { SetKeyState(MEDIA_KEY_KANA, 1); }, NOWHERE, 0},
      {"right button inside", [] { SetMousePosition(5, 5), SetMouseButton(1, 1); }, MOUSE, 1},
      {"left button outside", [] { SetMousePosition(-1, 5), SetMouseButton(0, 1); }, NOWHERE, 0},
      {"left button, window inactive",
       [] { SetWindowActive(0), SetMousePosition(5, 5), SetMouseButton(0, 1); }, NOWHERE, 0},
      {"pad button 31", [] { SetJoypadButton(2, 31, 1); }, PAD, 31},
      {"pad hat 1 down", [] { SetJoypadHat(2, 1, 0x04); }, PAD, 32 + 4 + 2},
      {"pad axis 3 below its rest", [] { SetJoypadAxis(2, 3, -INPUT_JOYPAD_DEAD_ZONE); }, PAD, 48 + 6},
      {"pad axis 7 above its rest", [] { SetJoypadAxis(2, 7, 32767); }, PAD, 48 + 15},
      {"pad axis inside the dead zone", [] { SetJoypadAxis(2, 0, INPUT_JOYPAD_DEAD_ZONE - 1); }, NOWHERE, 0},
      {"trigger at its rest", [] { SetJoypadAxisRest(2, 5, -32768), SetJoypadAxis(2, 5, -32768); }, NOWHERE,
       0},
  };
  for (const auto& input : inputs) {
    SCOPED_TRACE(input.Name);
    ResetInputState();
    // Has to precede Press, since an unconnected slot drops its input. Key and mouse rows get the
    // pad too, which must add no bits while at rest.
    SetJoypadConnected(2, 1);
    input.Press();
    MediaInputSet down;
    ASSERT_EQ(GetInputDownSet(&down), 0);
    MediaInputSet expected = {};
    if (input.Where == KEY) expected.Keys[input.Index] = 1;
    if (input.Where == MOUSE) expected.MouseButtons[input.Index] = 1;
    // The 64-bit one is needed because the index reaches 63.
    if (input.Where == PAD) expected.Joypads[2] = uint64_t{1} << input.Index;
    // Compares the whole set, so a stray flag for another key, button or pad fails the row as
    // well.
    EXPECT_EQ(memcmp(&down, &expected, sizeof down), 0);
    EXPECT_EQ(IsAnyInputDown() != 0, input.Where != NOWHERE);
  }
  EXPECT_EQ(GetInputDownSet(nullptr), -1);
}

TEST(Wheel, WholeNotchesAreTakenAndTheRestIsKept) {
  ResetInputState();
  const struct {
    int64_t Add;
    // 0 only reads the whole notches; 1 also takes them, leaving the remainder under 120 units.
    int Reset;
    int Expected;
  } steps[] = {
      {0, 1, 0},   {130, 0, 1}, {0, 0, 1},   {0, 1, 1},     {0, 1, 0},      // 10 left over
      {110, 1, 1}, {119, 1, 0}, {1, 1, 1},   {-250, 1, -2}, {-110, 1, -1},  // -10 then -120
      {30, 1, 0},  {90, 1, 1},  {-60, 1, 0}, {-60, 1, -1},
  };
  // Notches round toward zero and the remainder keeps its sign: -250 gives -2 and leaves -10, then
  // -110 more makes -120, which is -1.
  for (const auto& step : steps) {
    AddWheelUnits(step.Add);
    EXPECT_EQ(TakeWheelNotches(step.Reset), step.Expected) << "after adding " << step.Add;
  }
}

TEST(Wheel, AHugeCountSaturatesInsteadOfWrapping) {
  ResetInputState();
  // Wrapped, the four halves would add up to 2^64 - 4, that is -4 units and no notch at all.
  for (int i = 0; i < 4; ++i) AddWheelUnits(INT64_MAX / 2);
  EXPECT_EQ(TakeWheelNotches(1), INT_MAX);
  for (int i = 0; i < 4; ++i) AddWheelUnits(INT64_MIN / 2);
  // The lower limit mirrors the upper one: -INT_MAX, not INT_MIN.
  EXPECT_EQ(TakeWheelNotches(1), -INT_MAX);
}
