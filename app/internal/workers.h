// The per-pass workers: a procedure run on a thread of its own while the main thread waits.
#pragma once

void RunWorkerAndWait(int (*procedure)(void));
