// The entry routine of tamsurel-loop: runs one subcommand and returns the program's exit status.
#pragma once

int RunLoopTool(int argc, char** argv);
