// How the store starts its decoding and reading threads.
#pragma once

#include <system_error>
#include <thread>

// Runs `work(argument)` on a new thread; a thread that cannot be started comes back not
// joinable, and the caller then does that share of the work itself.
template <typename Argument>
std::thread StartStoreThread(void (*work)(Argument*), Argument* argument) {
  try {
    return std::thread(work, argument);
  } catch (const std::system_error&) {
    return std::thread();
  }
}
