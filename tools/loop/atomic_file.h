// Files the loop tool writes, written under a temporary name beside their place and renamed
// into it, so that no reader ever sees half of one.
#pragma once

#include <cstddef>
#include <string>

// Creates an empty temporary file in the directory of `path`: its descriptor (its name in
// `temporary`), or -1.
int CreateTemporaryBeside(const std::string& path, std::string* temporary);
// Renames the temporary file to `path`, over an existing file only when `replace`: 0, or -1
// (the temporary file is then removed, and errno says why).
int PlaceTemporary(const std::string& temporary, const std::string& path, bool replace);
// Writes `bytes` to `path` atomically, first keeping an existing file as `backup`: 0, or -1.
int WriteFileAtomically(const std::string& path, const void* bytes, size_t count, const std::string& backup);
