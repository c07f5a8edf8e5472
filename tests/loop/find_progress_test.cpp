// The progress line of a long find, on a terminal (a pseudo-terminal here) and off one: shown
// once a second has gone, rewritten in place, cleared at the end; nothing for a quick run or
// when stderr is a file or a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "tools/loop/commands/internal/find_progress.h"

namespace {

// Runs a find's progress with stderr on `fd` for `seconds`, the text changed halfway to one
// naming a file whose name holds a newline and an escape sequence: what the run wrote there.
std::string ShowProgress(int fd, int readFd, double seconds) {
  fflush(stderr);
  int saved = dup(STDERR_FILENO);
  dup2(fd, STDERR_FILENO);
  StartFindProgress();
  SetFindProgress("song.ogg: reading");
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds / 2));
  SetFindProgress("%s: finding loops", "song\n\033[2J.ogg");
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds / 2));
  StopFindProgress();
  fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::string written;
  char bytes[4096];
  fcntl(readFd, F_SETFL, O_NONBLOCK);
  for (ssize_t got; (got = read(readFd, bytes, sizeof bytes)) > 0;)
    written.append(bytes, static_cast<size_t>(got));
  return written;
}

TEST(FindProgress, ShownOnATerminalAfterASecondAndClearedAtTheEnd) {
  int master = -1, terminal = -1;
  ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
  std::string quick = ShowProgress(terminal, master, 0.2);
  EXPECT_EQ(quick, "");
  std::string slow = ShowProgress(terminal, master, 4.0);
  // The first text until halfway, the second (its name escaped, on one line) after it, then the
  // line cleared.
  size_t first = slow.find("\r\033[Ktamsurel-loop: song.ogg: reading");
  size_t second = slow.find("\r\033[Ktamsurel-loop: song\\n\\x1B[2J.ogg: finding loops");
  EXPECT_NE(first, std::string::npos) << slow;
  EXPECT_NE(second, std::string::npos) << slow;
  EXPECT_LT(first, second) << slow;
  EXPECT_EQ(slow.substr(slow.size() - 4), "\r\033[K") << slow;
  EXPECT_EQ(slow.find('\n'), std::string::npos) << slow;
  std::string own = "\r\033[K";
  for (size_t at = slow.find(own); at != std::string::npos; at = slow.find(own, at))
    slow.erase(at, own.size());
  EXPECT_EQ(slow.find('\033'), std::string::npos) << slow;
  close(master);
  close(terminal);
}

TEST(FindProgress, NothingWhenStderrIsNoTerminal) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  EXPECT_EQ(ShowProgress(ends[1], ends[0], 1.6), "");
  close(ends[0]);
  close(ends[1]);
}

}  // namespace
