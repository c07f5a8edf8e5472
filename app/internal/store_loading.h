// A store loaded off the main thread while the window keeps answering.
#pragma once

#include "spectrum/store/sample_store.h"

// LoadSampleStore on a worker thread, the window pumped and a long load's progress shown
// meanwhile; a window closed during the load cancels it (-1).
SampleStoreHandle LoadStoreWhilePumping(const char* path);
