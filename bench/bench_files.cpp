// The benchmarks' directory of made files, chosen once per process.
#include "bench_files.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

std::filesystem::path BenchDirectory() {
  static std::filesystem::path directory;
  if (directory.empty()) {
    const char* kept = getenv("TAMSUREL_BENCH_FILES");
    directory = kept != nullptr && kept[0] != '\0'
                    ? std::filesystem::path(kept)
                    : std::filesystem::temp_directory_path() / ("tamsurel-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    // Registered after the static path is constructed, the handler runs before that path is
    // destroyed and can still read it.
    if (kept == nullptr || kept[0] == '\0')
      atexit([] {
        // With an error code a failed removal is dropped; an exception leaving an exit handler
        // would end in std::terminate.
        std::error_code ignored;
        std::filesystem::remove_all(BenchDirectory(), ignored);
      });
  }
  return directory;
}
