// The screens' input tests: as the kit reports them, or under --press-once only the presses
// that have not acted yet, so that holding an input does nothing more until it is let go.
#pragma once

// Whether any input is down that may act (every input down, without --press-once).
bool IsAnyPressDown(void);
// Whether `keyCode` is down and may act.
bool IsKeyPressDown(int keyCode);
// The any-input test of a screen that acts on it: IsAnyPressDown, and when it is true,
// everything down has acted. Escape never counts as having acted, so that it always quits.
bool TakeAnyPress(void);
// Forgets what has acted, for a new run.
void ResetPressOnce(void);
