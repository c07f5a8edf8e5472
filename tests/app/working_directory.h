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

// Writes the loop-section file in the working directory, or removes whatever has its name.
void WriteLoopSectionFile(const std::string& content);
// Writes `content` as the whole file `name`, failing the test when it cannot.
void WriteTextFile(const std::string& name, const std::string& content);
void RemoveLoopSectionFile(void);
