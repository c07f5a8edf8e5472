// A PulseAudio server of the test's own, as a desktop user has one: started as the user running
// the test (root included) in a private runtime folder, with one null sink whose monitor a
// recorder (parec) reads, and stopped with the test.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct PulseServer {
  std::string Folder;      // runtime folder, home and socket of the server and its clients
  std::string ServerName;  // for PULSE_SERVER
  pid_t Server = -1;
  pid_t Recorder = -1;
  std::string RecordingPath;  // the monitor's 16-bit stereo samples at 44.1 kHz
};

// Starts the server under `folder` (made here) and waits until it answers: "" when it runs,
// else why it could not be started, with what the server said.
std::string StartPulseServer(PulseServer* server, const std::string& folder);
// Starts recording the sink's monitor into RecordingPath: 0, or -1.
int StartPulseRecording(PulseServer* server);
// Stops the recorder (if any) and then the server; returns the recorded samples.
std::vector<int16_t> StopPulseServer(PulseServer* server);
// The environment that points a client at the server: PULSE_SERVER and a private home.
std::vector<std::string> PulseClientEnvironment(const PulseServer& server);
// The sink's state as pactl names it (RUNNING, IDLE or SUSPENDED), or "" when it cannot be read.
std::string GetPulseSinkState(const PulseServer& server);
// The streams playing into the sink, one "index ... state" line each, as pactl lists them.
std::string ListPulseSinkInputs(const PulseServer& server);
