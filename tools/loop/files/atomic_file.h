// Files the loop tool writes, made beside their place and put into it whole, so that no reader
// ever sees half of one. Where the file system allows, the file has no name until it is put in
// place, so that a process killed while writing leaves nothing behind.
#pragma once

#include <cstddef>
#include <string>

// A file being written for `path`: open as `Fd` until placed or discarded, and reachable by
// `Path` meanwhile (a /proc name of the descriptor when the file has no name of its own).
struct TemporaryFile {
  int Fd = -1;
  std::string Path;
  bool Unnamed = false;
};

// Creates an empty temporary file in the directory of `path`: 0, or -1 (errno says why).
int CreateTemporaryBeside(const std::string& path, TemporaryFile* temporary);
// Gives the temporary file the name `path`, over an existing file only when `replace`, and
// closes it: 0, or -1 (the temporary file is then gone, and errno says why).
int PlaceTemporary(TemporaryFile* temporary, const std::string& path, bool replace);
// Closes and removes a temporary file that will not be placed.
void DiscardTemporary(TemporaryFile* temporary);
// Writes `bytes` as the file `path`, whole or not at all, over an existing one only when
// `replace`: 0, or -1 (errno says why).
int WriteNewFile(const std::string& path, const void* bytes, size_t count, bool replace);
// Writes `bytes` to `path` atomically, first keeping an existing file as `backup`: 0, or -1.
// A symbolic link at `path` is written through: its target is replaced, and backed up.
int WriteFileAtomically(const std::string& path, const void* bytes, size_t count, const std::string& backup);
