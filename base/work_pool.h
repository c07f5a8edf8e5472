// Work shared out over threads: every thread takes the next index in turn, the calling thread
// among them, so a thread that cannot start (base/thread_start.h) leaves its share to the
// others and a thread that runs slow holds up no more than the index it holds; and the cores
// there are to share it over.
#pragma once

#include <cstdint>
#include <functional>

// The cores this process may run on: its CPU mask may leave it fewer than the machine has.
int CountUsableCores(void);

// Runs job(i) for every i in [0, count) on at most `threads` threads. The first exception a
// job throws stops the taking and is thrown here once every thread has ended.
void RunWorkPool(int64_t count, int threads, const std::function<void(int64_t)>& job);
