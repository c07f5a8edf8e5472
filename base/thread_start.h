// Starting a thread, and the one rule for a thread that cannot start: the system refuses it
// (std::system_error) or there is no room for its state (std::bad_alloc), which under a memory
// limit is the same shortage. The caller is told and does without it; nothing is thrown.
#pragma once

#include <cstddef>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

// Runs `work(arguments...)` on a new thread: the thread, or one that is not joinable when
// none could start.
template <typename Work, typename... Arguments>
std::thread StartThread(Work&& work, Arguments&&... arguments) {
  try {
    return std::thread(std::forward<Work>(work), std::forward<Arguments>(arguments)...);
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  return std::thread();
}

// Runs `work(argument)` on a detached thread with a stack of `stackBytes`, for work that needs
// little stack and must not hold a default one's address space: true, or false when none
// could start.
bool StartDetachedThread(void* (*work)(void*), void* argument, size_t stackBytes);
