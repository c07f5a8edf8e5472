/* Preloaded into the player (or a peer) by the soak and measuring runs: counts presented frames
   (SDL_RenderPresent) and writes the count, at every present, to the file named by
   TAMSUREL_PRESENT_COUNT_FILE (one write into a file kept open, so a reader sees every
   picture), and the wall-clock time of the first present, in seconds, to the file named by
   TAMSUREL_FIRST_PRESENT_FILE. */
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static long gPresented;

static void WriteCount(void) {
  static int fd = -2;
  if (fd == -2) {
    const char* path = getenv("TAMSUREL_PRESENT_COUNT_FILE");
    fd = path ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
  }
  if (fd < 0) return;
  char line[24];
  int length = snprintf(line, sizeof line, "%20ld\n", gPresented);
  if (pwrite(fd, line, (size_t)length, 0) != length) return;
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
  WriteCount();
}
