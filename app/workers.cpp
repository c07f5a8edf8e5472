// Running a per-pass worker on its own thread while the main thread waits for it.
#include <system_error>
#include <thread>

#include "app/internal/workers.h"

// Runs `procedure` on a new thread and waits for its end; a thread that cannot be started means
// the procedure does not run this time.
void RunWorkerAndWait(int (*procedure)(void)) {
  std::thread worker;
  try {
    worker = std::thread(procedure);
  } catch (const std::system_error&) {
    return;
  }
  worker.join();
}
