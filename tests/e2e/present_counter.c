/* Preloaded into the player (or a peer) by the soak and measuring runs: counts presented frames
   (SDL_RenderPresent) and writes the count to the file named by TAMSUREL_PRESENT_COUNT_FILE about
   once a second, and the wall-clock time of the first present, in seconds, to the file named
   by TAMSUREL_FIRST_PRESENT_FILE. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static long gPresented;

static void WriteCount(void) {
  const char* path = getenv("TAMSUREL_PRESENT_COUNT_FILE");
  FILE* file = path ? fopen(path, "w") : NULL;
  if (file == NULL) return;
  fprintf(file, "%ld\n", gPresented);
  fclose(file);
}

static void WriteFirstPresentTime(void) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  const char* path = getenv("TAMSUREL_FIRST_PRESENT_FILE");
  FILE* file = path ? fopen(path, "w") : NULL;
  if (file == NULL) return;
  fprintf(file, "%lld.%09ld\n", (long long)now.tv_sec, now.tv_nsec);
  fclose(file);
}

void SDL_RenderPresent(void* renderer) {  // NOLINT(readability-identifier-naming): SDL's name
  static void (*next)(void*);
  if (next == NULL) *(void**)&next = dlsym(RTLD_NEXT, "SDL_RenderPresent");
  next(renderer);
  if (++gPresented == 1) WriteFirstPresentTime();
  if (gPresented % 60 == 0) WriteCount();
}
