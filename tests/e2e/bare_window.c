/* The peer of the measuring run (not part of the tests): a bare SDL window of 1920 x 1080 on
   SDL's software renderer that shows one static picture, black with a white band where the
   drop prompt's text stands, presenting it once per refresh until the window is closed. */
#include <SDL.h>

#include <stdint.h>

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Window* window =
      SDL_CreateWindow("Bare window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1920, 1080, 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : NULL;
  SDL_Texture* texture =
      renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, 1920, 1080)
               : NULL;
  if (texture == NULL) return 1;
  static uint32_t pixels[1920 * 1080];
  for (int y = 533; y < 549; y++)
    for (int x = 896; x < 1024; x++) pixels[y * 1920 + x] = 0xFFFFFF;
  SDL_UpdateTexture(texture, NULL, pixels, 1920 * 4);
  Uint64 period = SDL_GetPerformanceFrequency() / 60;
  Uint64 next = SDL_GetPerformanceCounter();
  for (;;) {
    SDL_Event event;
    while (SDL_PollEvent(&event))
      if (event.type == SDL_QUIT) return 0;
    SDL_RenderCopy(renderer, texture, NULL, NULL);
    SDL_RenderPresent(renderer);
    next += period;
    Uint64 now = SDL_GetPerformanceCounter();
    if (next > now) SDL_Delay((Uint32)((next - now) * 1000 / SDL_GetPerformanceFrequency()));
  }
}
