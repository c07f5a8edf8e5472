// Running a per-pass worker on its own thread while the main thread waits for it.
#include <thread>

#include "app/internal/workers.h"
#include "base/thread_start.h"

// Runs `procedure` on a new thread and waits for its end; a thread that cannot be started means
// the procedure does not run this time.
void RunWorkerAndWait(int (*procedure)(void)) {
  std::thread worker = StartThread(procedure);
  if (worker.joinable()) worker.join();
}
