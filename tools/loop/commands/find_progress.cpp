// The progress line: a thread that redraws it every tenth of a second once a second has gone.
#include "tools/loop/commands/internal/find_progress.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "base/message_text.h"
#include "base/thread_start.h"

namespace {

struct ProgressLine {
  std::mutex Lock;
  std::condition_variable Wake;
  bool Running;
  bool Shown;
  char Text[200];
  std::thread Drawer;
};

ProgressLine gProgress;

void DrawProgress(void) {
  auto started = std::chrono::steady_clock::now();
  std::unique_lock<std::mutex> hold(gProgress.Lock);
  while (gProgress.Running) {
    gProgress.Wake.wait_for(hold, std::chrono::milliseconds(100));
    if (!gProgress.Running || std::chrono::steady_clock::now() - started < std::chrono::seconds(1)) continue;
    fprintf(stderr, "\r\033[Ktamsurel-loop: %s", gProgress.Text);
    fflush(stderr);
    gProgress.Shown = true;
  }
  if (gProgress.Shown) fprintf(stderr, "\r\033[K");
}

}  // namespace

void StartFindProgress(void) {
  if (!isatty(STDERR_FILENO)) return;
  gProgress.Running = true;
  gProgress.Shown = false;
  gProgress.Text[0] = '\0';
  // Without room for the thread (under a memory limit) the run goes on without a progress line.
  gProgress.Drawer = StartThread(DrawProgress);
}

void SetFindProgress(const char* format, ...) {
  char text[sizeof gProgress.Text];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  // The line names files: nothing in a name may break the line or steer the terminal.
  std::string escaped = EscapeControlCharacters(text);
  std::lock_guard<std::mutex> hold(gProgress.Lock);
  snprintf(gProgress.Text, sizeof gProgress.Text, "%s", escaped.c_str());
}

void StopFindProgress(void) {
  if (!gProgress.Drawer.joinable()) return;
  {
    std::lock_guard<std::mutex> hold(gProgress.Lock);
    gProgress.Running = false;
  }
  gProgress.Wake.notify_all();
  gProgress.Drawer.join();
}
