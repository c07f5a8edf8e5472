/* Preloaded into the player by the soak run: counts presented frames (SDL_RenderPresent) and
   writes the count to the file named by TAMSUREL_PRESENT_COUNT_FILE about once a second. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

static long gPresented;

static void WriteCount(void) {
  const char* path = getenv("TAMSUREL_PRESENT_COUNT_FILE");
  FILE* file = path ? fopen(path, "w") : NULL;
  if (file == NULL) return;
  fprintf(file, "%ld\n", gPresented);
  fclose(file);
}

void SDL_RenderPresent(void* renderer) {  // NOLINT(readability-identifier-naming): SDL's name
  static void (*next)(void*);
  if (next == NULL) *(void**)&next = dlsym(RTLD_NEXT, "SDL_RenderPresent");
  next(renderer);
  if (++gPresented % 60 == 0) WriteCount();
}
