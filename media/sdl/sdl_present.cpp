// Present on the SDL backend: the changed rows of the back buffer go to the texture, the
// texture to the letterboxed window with vsync, and where vsync returns early present
// sleeps out the rest of one refresh, so no loop can run faster than the display.
#include <chrono>
#include <thread>

#include "media/core/back_buffer.h"
#include "media/core/kit_backend.h"
#include "media/sdl/sdl_backend.h"

typedef std::chrono::steady_clock PaceClock;

static PaceClock::time_point LastPresentEnd;
static PaceClock::duration PresentPeriod = std::chrono::microseconds(16667);

double GetPresentPeriodSeconds(void) { return std::chrono::duration<double>(PresentPeriod).count(); }

static void SleepUntil(PaceClock::time_point deadline) {
  while (PaceClock::now() < deadline) std::this_thread::sleep_until(deadline);
}

void StartPresentPacing(void) {
  int refreshRate = 0;
  SDL_DisplayMode mode;
  int display = BackendWindow != nullptr ? SDL_GetWindowDisplayIndex(BackendWindow) : 0;
  if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0) refreshRate = mode.refresh_rate;
  if (refreshRate <= 0) refreshRate = 60;
  PresentPeriod = std::chrono::duration_cast<PaceClock::duration>(std::chrono::duration<double>(1.0 / refreshRate));
  LastPresentEnd = PaceClock::now();
}

// Uploads each run of changed rows in one call; unchanged rows stay in the texture.
static void UploadChangedRows(void) {
  const uint32_t* pixels = GetBackBufferPixels();
  for (int top = 0, end = 0; FindChangedRowRun(end, &top, &end);) {
    SDL_Rect rows{0, top, MEDIA_SCREEN_WIDTH, end - top};
    SDL_UpdateTexture(BackendTexture, &rows, pixels + static_cast<size_t>(top) * MEDIA_SCREEN_WIDTH,
                      MEDIA_SCREEN_WIDTH * static_cast<int>(sizeof(uint32_t)));
  }
}

int PresentBackendFrame(void) {
  if (BackendRenderer == nullptr) return -1;
  UploadChangedRows();
  int outputWidth = 0, outputHeight = 0;
  SDL_GetRendererOutputSize(BackendRenderer, &outputWidth, &outputHeight);
  LetterboxRect box = ComputeLetterbox(outputWidth, outputHeight);
  SDL_Rect target{box.X, box.Y, box.Width, box.Height};
  // Only a letterboxed window has bars to blacken; otherwise the picture covers everything.
  if (box.Width != outputWidth || box.Height != outputHeight) {
    SDL_SetRenderDrawColor(BackendRenderer, 0, 0, 0, 255);
    SDL_RenderClear(BackendRenderer);
  }
  SDL_RenderCopy(BackendRenderer, BackendTexture, nullptr, &target);
  SDL_RenderPresent(BackendRenderer);
  SleepUntil(LastPresentEnd + PresentPeriod);
  LastPresentEnd = PaceClock::now();
  return 0;
}

void WaitBackendMilliseconds(int ms) { SleepUntil(PaceClock::now() + std::chrono::milliseconds(ms)); }
