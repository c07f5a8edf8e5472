// Where the benchmarks keep the sound files they make: the directory TAMSUREL_BENCH_FILES
// names, which keeps them between runs, else one of this process's own in the temporary
// directory, removed when the process ends.
#pragma once

#include <filesystem>

std::filesystem::path BenchDirectory();
