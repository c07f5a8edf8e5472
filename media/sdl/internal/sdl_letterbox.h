// Fitting the 1920 x 1080 picture into windows and displays of any size, and mapping window
// positions back to back-buffer pixels: plain arithmetic, with no SDL state.
#pragma once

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
