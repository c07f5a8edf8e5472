// SDL scancodes to the kit's key codes (PC scan codes, set 1): a fixed table, with no SDL state.
#pragma once

#include <SDL.h>

// The kit's key code of an SDL scancode, 0 for keys it has none for.
int MapScancodeToKeyCode(int sdlScancode);
// The same, given the key the current layout puts on that scancode: on a Japanese layout
// the key left of 1 is Hankaku/Zenkaku, which carries no character and is the Kanji key.
int MapScancodeInLayout(int sdlScancode, SDL_Keycode layoutKey);
