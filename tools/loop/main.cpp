// tamsurel-loop: moves loop points between the player's loop file and the tags of sound files.
#include "tools/loop/commands/loop_tool.h"

int main(int argc, char** argv) { return RunLoopTool(argc, argv); }
