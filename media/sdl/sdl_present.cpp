// Present on the SDL backend: the changed rows of the back buffer go to the texture, the
// texture to the letterboxed window with vsync, and where vsync returns early (or nothing
// changed) present sleeps out the rest of one refresh, so no loop runs faster than the display.
#include <chrono>
#include <thread>

#include "media/core/internal/back_buffer.h"
#include "media/core/internal/backend_contract.h"
#include "media/sdl/internal/sdl_backend.h"
#include "media/sdl/internal/sdl_letterbox.h"

typedef std::chrono::steady_clock PaceClock;

static void SleepUntil(PaceClock::time_point deadline) {
  while (PaceClock::now() < deadline) std::this_thread::sleep_until(deadline);
}

// The texture, letterboxed, to the window; with vsync this waits for the refresh.
static void ShowTexture(SdlBackendState* backend) {
  SDL_Renderer* renderer = backend->Renderer;
  int outputWidth = 0, outputHeight = 0;
  SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight);
  LetterboxRect box = ComputeLetterbox(outputWidth, outputHeight);
  SDL_Rect target{box.X, box.Y, box.Width, box.Height};
  // Only a letterboxed window has bars to blacken; otherwise the picture covers everything.
  if (box.Width != outputWidth || box.Height != outputHeight) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
  }
  SDL_RenderCopy(renderer, backend->Texture, nullptr, &target);
  SDL_RenderPresent(renderer);
  backend->Counters.ShownPictures += 1;
}

void StartPresentPacing(void) {
  SdlBackendState* backend = GetSdlBackend();
  int refreshRate = 0;
  SDL_DisplayMode mode;
  int display = backend->Window != nullptr ? SDL_GetWindowDisplayIndex(backend->Window) : 0;
  if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0) refreshRate = mode.refresh_rate;
  if (refreshRate <= 0) refreshRate = 60;
  backend->PresentPeriod =
      std::chrono::duration_cast<PaceClock::duration>(std::chrono::duration<double>(1.0 / refreshRate));
  backend->LastPresentEnd = PaceClock::now();
}

// Uploads each run of changed rows in one call; unchanged rows stay in the texture.
static void UploadChangedRows(SDL_Texture* texture) {
  const uint32_t* pixels = GetBackBufferPixels();
  for (int top = 0, end = 0; FindChangedRowRun(end, &top, &end);) {
    SDL_Rect rows{0, top, MEDIA_SCREEN_WIDTH, end - top};
    SDL_UpdateTexture(texture, &rows, pixels + static_cast<size_t>(top) * MEDIA_SCREEN_WIDTH,
                      MEDIA_SCREEN_WIDTH * static_cast<int>(sizeof(uint32_t)));
    GetSdlBackend()->Counters.UploadedRows += end - top;
  }
}

// An unchanged picture moves no pixels: the window keeps what it shows until it reports
// having lost it, and only the pacing runs.
int PresentBackendFrame(void) {
  SdlBackendState* backend = GetSdlBackend();
  if (backend->Renderer == nullptr) return -1;
  if (SettleChangedRows() > 0 || backend->RedrawPending) {
    UploadChangedRows(backend->Texture);
    ShowTexture(backend);
    backend->RedrawPending = 0;
  }
  SleepUntil(backend->LastPresentEnd + backend->PresentPeriod);
  backend->LastPresentEnd = PaceClock::now();
  return 0;
}

void RedrawAtNextPresent(void) { GetSdlBackend()->RedrawPending = 1; }

void WaitBackendMilliseconds(int ms) { SleepUntil(PaceClock::now() + std::chrono::milliseconds(ms)); }
