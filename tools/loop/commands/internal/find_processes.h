// find over several files, each in a process of its own.
#pragma once

#include <vector>

// Runs find on each of `paths` with the other arguments `options`, printing the output of
// several files in the order given: the last status other than success, or success.
int RunFindProcesses(const std::vector<const char*>& paths, const std::vector<const char*>& options,
                     bool json);
