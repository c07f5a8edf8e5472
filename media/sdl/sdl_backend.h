// What the SDL backend's files share: the window and its renderer, the letterbox that fits
// the 1920 x 1080 picture into any window, the scan-code map and the joypad slots.
#pragma once

#include <SDL.h>

extern SDL_Window* BackendWindow;
extern SDL_Renderer* BackendRenderer;
extern SDL_Texture* BackendTexture;

struct LetterboxRect {
  int X;
  int Y;
  int Width;
  int Height;
};

// The window size that shows the whole back buffer within `availableWidth` x
// `availableHeight`: 1920 x 1080 when it fits, else scaled down keeping 16:9.
void FitWindowToDisplay(int availableWidth, int availableHeight, int* width, int* height);
// The largest 16:9 rectangle centred in an output of the given size.
LetterboxRect ComputeLetterbox(int outputWidth, int outputHeight);
// A window position in back-buffer pixels; positions on the letterbox bars land outside
// 0..1920 x 0..1080.
void MapWindowToBackBuffer(int windowX, int windowY, int windowWidth, int windowHeight, int* x, int* y);

// The kit's key code (PC scan code, set 1) of an SDL scancode, 0 for keys it has none for.
int MapScancodeToKeyCode(int sdlScancode);
// The same, given the key the current layout puts on that scancode: on a Japanese layout
// the key left of 1 is Hankaku/Zenkaku, which carries no character and is the Kanji key.
int MapScancodeInLayout(int sdlScancode, SDL_Keycode layoutKey);

// Opens a joypad that SDL has just announced, or closes one that went away.
void OpenJoypad(int deviceIndex);
void CloseJoypad(SDL_JoystickID instance);
void CloseAllJoypads(void);
// Copies every open joypad's buttons, hats and axes into the core's state.
void ReadJoypads(void);

// Forgets a part-notch of fine scrolling left from an earlier run.
void ResetWheelFraction(void);

// Starts the present pacing from now, at the refresh rate of the window's display.
void StartPresentPacing(void);
// The interval that present keeps between pictures at least: one refresh of the display
// (60 Hz when the display does not say).
double GetPresentPeriodSeconds(void);

// Once the window exists on X11: an X error caused by a request to another client's window is
// reported once and ignored, every other one goes to the handler that was there before.
// Stopping puts that handler back. Both do nothing on other video drivers.
void WatchX11Errors(SDL_Window* window);
void StopWatchingX11Errors(void);
// Between the two, every X error is only counted; ending waits for the server's answers and
// returns how many came, describing the first in `description` (which may be null).
void BeginCatchingX11Errors(void);
int EndCatchingX11Errors(char* description, int descriptionBytes);
