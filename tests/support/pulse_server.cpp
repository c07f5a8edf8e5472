// The server is started with no configuration of the system's (-n): the null sink and the
// native protocol on a socket in the folder, anonymous clients allowed, no idle exit.
#include "tests/support/pulse_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace {

// Runs a private PulseAudio server and its recorder as child processes, and learns about them
// through pactl and through files in the server's folder. StartPulseServer comes first, because it
// sets the Folder and ServerName from which the environment of the children is built.
// StartPulseRecording then adds parec, and StopPulseServer ends both and reads the samples back.
// This sink name ties the steps together: the server creates the sink under it, the start-up wait
// and the state query look for it in pactl's output, and the recorder reads its monitor.
const char kSinkName[] = "tamsurel_null";

// Starts `args` with the client environment, its stdout and stderr to `outputPath`.
pid_t SpawnWithServer(const PulseServer& server, const std::vector<std::string>& args,
                      const std::string& outputPath) {
  pid_t pid = fork();
  // The parent leaves here with the child's pid, or -1 when the fork failed; waiting for the child
  // is up to the caller.
  if (pid != 0) return pid;
  // The kernel kills the child when the thread that forked it ends, so a crashed test leaves no
  // server behind.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // putenv keeps the pointer it gets instead of copying, so each string is duplicated to outlive
  // the loop.
  for (const std::string& pair : PulseClientEnvironment(server)) putenv(strdup(pair.c_str()));
  int devnull = open("/dev/null", O_RDWR);
  int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(devnull, 0);
  dup2(out, 1);
  dup2(out, 2);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  // Reached only when execvp fails. _exit skips the exit handlers and the stdio buffers inherited
  // from the test.
  _exit(127);
}

// Runs pactl with `arguments` and returns what it printed, or "" when it failed.
std::string RunPactl(const PulseServer& server, const std::vector<std::string>& arguments) {
  std::vector<std::string> args = {"pactl"};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::string outputPath = server.Folder + "/pactl.txt";
  pid_t pid = SpawnWithServer(server, args, outputPath);
  int status = 0;
  // The output is read only after pactl has ended, so the file is complete; each call overwrites
  // the same file.
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return "";
  std::ifstream in(outputPath);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void StopChild(pid_t* pid, int signal) {
  // A pid of 0 or -1 must not reach kill, which would then signal a whole group of processes.
  if (*pid <= 0) return;
  kill(*pid, signal);
  // Gives the child about 2 seconds (200 waits of 10 ms) to end by itself.
  for (int i = 0; i < 200 && waitpid(*pid, nullptr, WNOHANG) == 0; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // 0 means the child is still running. If the loop has already reaped it, waitpid gives -1 and no
  // signal goes to a pid that may have been reused.
  if (waitpid(*pid, nullptr, WNOHANG) == 0) {
    kill(*pid, SIGKILL);
    waitpid(*pid, nullptr, 0);
  }
  *pid = -1;
}

}  // namespace

std::vector<std::string> PulseClientEnvironment(const PulseServer& server) {
  return {"PULSE_SERVER=" + server.ServerName, "XDG_RUNTIME_DIR=" + server.Folder, "HOME=" + server.Folder,
          "PULSE_RUNTIME_PATH=" + server.Folder};
}

std::string StartPulseServer(PulseServer* server, const std::string& folder) {
  server->Folder = folder;
  mkdir(folder.c_str(), 0700);
  const std::string socket = folder + "/native";
  server->ServerName = "unix:" + socket;
  // --system=false: as root too it runs as the user's own server, which it warns about only.
  const std::vector<std::string> args = {"pulseaudio",
                                         "-n",
                                         "--daemonize=no",
                                         "--system=false",
                                         "--use-pid-file=no",
                                         "--exit-idle-time=-1",
                                         "--log-target=stderr",
                                         "-L",
                                         std::string("module-null-sink rate=44100 sink_name=") + kSinkName,
                                         "-L",
                                         "module-native-protocol-unix auth-anonymous=1 socket=" + socket};
  const std::string logPath = folder + "/server.log";
  server->Server = SpawnWithServer(*server, args, logPath);
  bool answering = false;
  // Up to 100 tries with pauses of 50 ms, about 5 seconds besides the time pactl takes.
  for (int i = 0; i < 100 && !answering; i++) {
    if (waitpid(server->Server, nullptr, WNOHANG) == server->Server) {
      // The server has ended and been reaped, so its pid is cleared and the StopChild below does
      // nothing.
      server->Server = -1;
      break;
    }
    // Any answer is not enough: the sink's name must appear in it.
    answering = RunPactl(*server, {"info"}).find(kSinkName) != std::string::npos;
    if (!answering) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (answering) return "";
  StopChild(&server->Server, SIGKILL);
  std::ifstream log(logPath);
  std::string said(std::istreambuf_iterator<char>(log), {});
  return "the PulseAudio server did not start: " + (said.empty() ? std::string("(it said nothing)") : said);
}

int StartPulseRecording(PulseServer* server) {
  server->RecordingPath = server->Folder + "/monitor.raw";
  // parec writes the raw samples to the file it is given.
  server->Recorder = SpawnWithServer(
      *server,
      {"parec", "--raw", "--format=s16le", "--rate=44100", "--channels=2", "--latency-msec=20",
       std::string("--device=") + kSinkName + ".monitor", server->RecordingPath},
      server->Folder + "/parec.log");
  return server->Recorder > 0 ? 0 : -1;
}

std::vector<int16_t> StopPulseServer(PulseServer* server) {
  // The recorder goes first, while its server is still there, and by SIGINT so that it can end its
  // file in order.
  StopChild(&server->Recorder, SIGINT);
  StopChild(&server->Server, SIGTERM);
  std::vector<int16_t> samples;
  if (server->RecordingPath.empty()) return samples;
  std::ifstream in(server->RecordingPath, std::ios::binary);
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  // An odd last byte is dropped: 7 bytes give 3 samples.
  samples.resize(bytes.size() / 2);
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

std::string GetPulseSinkState(const PulseServer& server) {
  std::istringstream lines(RunPactl(server, {"list", "sinks", "short"}));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find(kSinkName) == std::string::npos) continue;
    // The state is the last column. For a line ending in a tab and "IDLE", end is at the E and
    // start at the tab, so end - start is 4, the length of the word.
    size_t end = line.find_last_not_of(" \t\r");
    size_t start = line.find_last_of(" \t", end);
    return line.substr(start == std::string::npos ? 0 : start + 1, end - start);
  }
  return "";
}

std::string ListPulseSinkInputs(const PulseServer& server) {
  return RunPactl(server, {"list", "sink-inputs", "short"});
}
