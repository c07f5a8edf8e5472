// The player's executable: everything happens in the entry routine.
#include "app/tamsurel.h"

int main() { return RunTamsurel(); }
