// The player's executable: everything happens in the entry routine; memory that runs out where
// no caller can cope ends the program with a line of its own rather than an abort.
#include <cstdio>
#include <new>

#include "app/tamsurel.h"

int main(int argc, char** argv) {
  try {
    return RunTamsurel(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "Tamsurel: out of memory\n");
    return -1;
  }
}
