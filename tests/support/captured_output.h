// What the code under test writes to stdout or stderr, caught in a temporary file that stands
// in for the stream's descriptor while the capture lasts.
#pragma once

#include <cstdio>
#include <string>

struct CapturedOutput {
  int Descriptor;  // 1 or 2
  int Saved;
  FILE* File;
};

void StartCapturingOutput(CapturedOutput* capture, int descriptor);
// Puts the stream back and returns everything written to it meanwhile.
std::string FinishCapturingOutput(CapturedOutput* capture);
