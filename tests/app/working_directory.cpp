// Temporary working directories for the player's tests.
#include "tests/app/working_directory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/loop/loop_file.h"

// Moves the whole process into a new directory under the system's temporary path and back, keeping
// both paths in the caller's struct. Entering comes first; relative names given to the file
// helpers land in that directory only until leaving.
void EnterTemporaryWorkingDirectory(TemporaryWorkingDirectory* directory) {
  directory->Previous = std::filesystem::current_path().string();
  std::string pattern = (std::filesystem::temp_directory_path() / "tamsurel-app-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  // Set only once mkdtemp has filled in the X's, so an empty Path tells leaving to do nothing.
  directory->Path = pattern;
  ASSERT_EQ(chdir(directory->Path.c_str()), 0);
}

void LeaveTemporaryWorkingDirectory(TemporaryWorkingDirectory* directory) {
  if (directory->Path.empty()) return;
  // Step out first, so the process does not stand in the directory being removed.
  EXPECT_EQ(chdir(directory->Previous.c_str()), 0);
  std::error_code ignored;
  std::filesystem::remove_all(directory->Path, ignored);
  directory->Path.clear();
}

void WriteTextFile(const std::string& name, const std::string& content) {
  std::ofstream file(name, std::ios::binary | std::ios::trunc);
  file << content;
  ASSERT_TRUE(file.good());
}

void WriteLoopSectionFile(const std::string& content) { WriteTextFile(LOOP_SECTION_FILE_NAME, content); }

void RemoveLoopSectionFile(void) {
  std::error_code ignored;
  std::filesystem::remove_all(LOOP_SECTION_FILE_NAME, ignored);
}
