// How many threads a decoder may split one long stream over.
#pragma once

enum { STORE_MAX_THREADS = 32 };

// 1: one pass on the calling thread; at most STORE_MAX_THREADS.
extern int StoreDecoderThreads;
