// A reading position of its own over the loader's open file, so that several decoder
// instances on several threads can read one descriptor at once.
#include <unistd.h>

#include "spectrum/store/internal/file_cursor.h"

int64_t ReadFileCursor(FileCursor* cursor, void* bytes, int64_t count) {
  ssize_t got = pread(cursor->Fd, bytes, static_cast<size_t>(count), cursor->Position);
  if (got < 0) return -1;
  cursor->Position += got;
  return got;
}

int SeekFileCursor(FileCursor* cursor, int64_t offset, int whence) {
  int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? cursor->Position : cursor->FileBytes;
  if (offset < -base || offset > INT64_MAX - base) return -1;
  cursor->Position = base + offset;
  return 0;
}
