// A fresh temporary working directory per test, so that each test has its own
// "spectrum loop time.csv"; the previous directory is restored and the temporary one removed.
#pragma once

#include <string>

struct TemporaryWorkingDirectory {
  std::string Previous;
  std::string Path;
};

void EnterTemporaryWorkingDirectory(TemporaryWorkingDirectory* directory);
void LeaveTemporaryWorkingDirectory(TemporaryWorkingDirectory* directory);

// Writes (or, with `remove`, deletes) the loop-section file in the working directory.
void WriteLoopSectionFile(const std::string& content);
void RemoveLoopSectionFile(void);
