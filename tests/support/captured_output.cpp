// Capturing a standard stream through its descriptor, so that writes from any layer (stdio or
// plain write) are caught alike.
#include "tests/support/captured_output.h"

#include <unistd.h>

void StartCapturingOutput(CapturedOutput* capture, int descriptor) {
  fflush(stdout);
  fflush(stderr);
  capture->Descriptor = descriptor;
  capture->Saved = dup(descriptor);
  capture->File = tmpfile();
  if (capture->File != nullptr) dup2(fileno(capture->File), descriptor);
}

std::string FinishCapturingOutput(CapturedOutput* capture) {
  fflush(stdout);
  fflush(stderr);
  dup2(capture->Saved, capture->Descriptor);
  close(capture->Saved);
  std::string text;
  if (capture->File == nullptr) return text;
  rewind(capture->File);
  char piece[4096];
  size_t got;
  while ((got = fread(piece, 1, sizeof piece, capture->File)) > 0) text.append(piece, got);
  fclose(capture->File);
  capture->File = nullptr;
  return text;
}
