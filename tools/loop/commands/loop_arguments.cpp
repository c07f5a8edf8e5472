// The command line of tamsurel-loop read by the table of commands and options, and the usage
// line and --help made from it.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/time_text.h"
#include "tools/loop/commands/internal/loop_commands.h"
#include "tools/loop/commands/internal/loop_options.h"

namespace {

// Turns an argument vector into a LoopArguments and builds the usage and help texts, walking
// kLoopCommands and kLoopOptions for both. ParseLoopArguments names the command first, since the
// command decides which options and how many files are allowed, then checks each value with
// IsValueGood before storing its text. The texts are converted again later by GetLoopCount and
// GetLoopSeconds, which rely on that check. Errors go through ReportUsageOf, which adds the usage
// and gives back the status to return.
bool TakesOption(LoopCommandId command, const LoopOptionRow& option) {
  return (option.Commands & (1u << command)) != 0;
}

// " [--window MS]", or " -o OUT" for an option the command cannot do without.
void AppendOptionUsage(const LoopOptionRow& option, std::string* out) {
  *out += option.Required ? " " : " [";
  *out += option.Name;
  if (option.ValueName != nullptr) *out += std::string(" ") + option.ValueName;
  if (!option.Required) *out += "]";
}

// "export FILE -o OUT": a command, its files and what it requires.
std::string FormatCommandHead(LoopCommandId command) {
  std::string head =
      std::string(kLoopCommands[command].Name) + (kLoopCommands[command].SeveralFiles ? " FILE..." : " FILE");
  for (const LoopOptionRow& option : kLoopOptions)
    if (option.Required && TakesOption(command, option)) AppendOptionUsage(option, &head);
  return head;
}

// "tamsurel-loop seam FILE [--window MS]": one command's usage.
std::string FormatCommandUsage(LoopCommandId command) {
  std::string usage = "tamsurel-loop " + FormatCommandHead(command);
  // A second pass over the table, so that optional options follow the required ones already in the
  // head, whatever the row order.
  for (const LoopOptionRow& option : kLoopOptions)
    if (!option.Required && TakesOption(command, option)) AppendOptionUsage(option, &usage);
  return usage;
}

// Every command's usage; those that take no option share one entry: "show|import FILE".
std::string FormatUsageLine(void) {
  std::string bare, line;
  for (int c = 0; c < LOOP_COMMAND_COUNT; c++) {
    LoopCommandId command = static_cast<LoopCommandId>(c);
    std::string usage = FormatCommandUsage(command);
    // Only a command with one FILE and no options matches exactly. The table's show and import do,
    // so the line begins "tamsurel-loop show|import FILE, tamsurel-loop export FILE -o OUT".
    if (usage == std::string("tamsurel-loop ") + kLoopCommands[c].Name + " FILE")
      bare += (bare.empty() ? "" : "|") + std::string(kLoopCommands[c].Name);
    else line += ", " + usage;
  }
  // With no bare command the line would begin with its own separator, so the leading ", " is cut
  // off.
  return bare.empty() ? line.substr(2) : "tamsurel-loop " + bare + " FILE" + line;
}

// Says what is wrong, followed by the usage of `command` or, where none was named, of every one.
int ReportUsageOf(int command, const std::string& problem) {
  // The command is an int so that LOOP_COMMAND_COUNT can stand for "none named".
  std::string usage = command < LOOP_COMMAND_COUNT ? FormatCommandUsage(static_cast<LoopCommandId>(command))
                                                   : FormatUsageLine();
  return ReportLoopFailure(LOOP_EXIT_USAGE, "%s; usage: %s", problem.c_str(), usage.c_str());
}

// One item of --help: the name in a column of 20, the text after it, further lines indented.
void AppendHelpItem(const std::string& name, const std::string& text, std::string* out) {
  std::string item = "  " + name;
  // "  -o OUT" has 8 characters and gets 14 spaces, so its text starts at column 22. A name that
  // fills the column still gets one space.
  item += item.size() < 22 ? std::string(22 - item.size(), ' ') : " ";
  for (char c : text) {
    item += c;
    if (c == '\n') item += std::string(22, ' ');
  }
  *out += item + "\n";
}

bool ParseCount(const char* text, long least, long most, long* value) {
  char* end = nullptr;
  // strtol reports overflow only through errno and leaves it alone on success, so an old value
  // must be cleared first.
  errno = 0;
  *value = strtol(text, &end, 10);
  // Refuses text without digits, text left over after the number ("5x"), overflow, and values
  // outside the range, whose two ends are allowed.
  return errno == 0 && end != text && *end == '\0' && *value >= least && *value <= most;
}

bool ParseSeconds(const char* text, const char* stop, double* value) {
  // strtod reads up to a terminator, but `stop` may lie inside a longer text, so the part is
  // copied out.
  std::string part(text, static_cast<size_t>(stop - text));
  char* end = nullptr;
  *value = strtod(part.c_str(), &end);
  // strtod also accepts "inf" and "nan", which isfinite turns away. The upper limit keeps the
  // value small enough to become whole milliseconds.
  return end != part.c_str() && *end == '\0' && std::isfinite(*value) && *value >= 0 && *value < 1e7;
}

// Only the verdict is kept; the numbers parsed here are dropped.
bool IsValueGood(const LoopOptionRow& option, const char* value) {
  long count = 0;
  double seconds = 0;
  int64_t start = 0, end = 0;
  switch (option.Kind) {
    case LOOP_VALUE_NONE: return true;
    case LOOP_VALUE_TEXT: return value[0] != '\0';
    case LOOP_VALUE_COUNT: return ParseCount(value, option.Least, option.Most, &count);
    case LOOP_VALUE_SECONDS: return ParseSeconds(value, value + strlen(value), &seconds);
    case LOOP_VALUE_TIMES: return ParseLoopTimes(value, &start, &end);
  }
  return false;
}

// Names must match whole, so "--top=5" is not found. `id` is written only on a match.
const LoopOptionRow* FindOption(const char* name, int* id) {
  for (int o = 0; o < LOOP_OPTION_COUNT; o++)
    if (strcmp(kLoopOptions[o].Name, name) == 0) {
      *id = o;
      return &kLoopOptions[o];
    }
  return nullptr;
}

// A FILE is any argument that is not empty and does not begin with a dash, and "-" itself.
bool IsFileArgument(const char* argument) {
  return argument[0] != '\0' && (argument[0] != '-' || argument[1] == '\0');
}

}  // namespace

// For checks the table cannot express, such as one option needing another.
int ReportLoopUsage(LoopCommandId command, const char* problem) { return ReportUsageOf(command, problem); }

// `arguments` starts at the subcommand. The result keeps pointers into it, so the strings must
// outlive `parsed`. After a failure `parsed` may be partly filled.
int ParseLoopArguments(int count, char** arguments, LoopArguments* parsed) {
  *parsed = LoopArguments{};
  if (count < 1) return ReportUsageOf(LOOP_COMMAND_COUNT, "no subcommand");
  int command = 0;
  while (command < LOOP_COMMAND_COUNT && strcmp(kLoopCommands[command].Name, arguments[0]) != 0) command++;
  // The search ran off the table, so `command` already has the value that asks for every command's
  // usage.
  if (command == LOOP_COMMAND_COUNT) return ReportUsageOf(command, "unknown subcommand");
  parsed->Command = static_cast<LoopCommandId>(command);
  bool optionsEnded = false;
  for (int i = 1; i < count; i++) {
    const char* a = arguments[i];
    int id = 0;
    // After "--" nothing is looked up, so even "--top" is then a FILE.
    const LoopOptionRow* option = optionsEnded ? nullptr : FindOption(a, &id);
    // Tested before the other cases, because "--" is neither a file nor in the table and would be
    // refused. A second "--" is taken as a FILE.
    if (!optionsEnded && strcmp(a, "--") == 0) {
      optionsEnded = true;
    } else if (optionsEnded || IsFileArgument(a)) {
      if (!parsed->Files.empty() && !kLoopCommands[command].SeveralFiles)
        return ReportUsageOf(command, "unexpected argument");
      parsed->Files.push_back(a);
    } else if (option == nullptr || !TakesOption(parsed->Command, *option)) {
      // An option that belongs to another command gets the same answer as an unknown one.
      return ReportUsageOf(command, "unexpected argument");
    } else if (parsed->Values[id] != nullptr) {
      return ReportUsageOf(command, std::string(option->Name) + " given twice");
    } else if (option->Kind == LOOP_VALUE_NONE) {
      // Not null, so that the flag counts as given, both for commands and for the "given twice"
      // test above.
      parsed->Values[id] = "";
      parsed->Given.push_back(a);
    } else if (i + 1 == count) {
      // This test must come before the next one, which reads the argument after the option.
      return ReportUsageOf(command, std::string(option->Name) + " without its value");
    } else if (!IsValueGood(*option, arguments[i + 1])) {
      return ReportUsageOf(command, std::string(option->Name) + " " + option->Problem);
    } else {
      // Stepping `i` past the value keeps the loop from reading it as a FILE or an option.
      parsed->Values[id] = arguments[++i];
      parsed->Given.push_back(a);
      parsed->Given.push_back(arguments[i]);
    }
  }
  if (parsed->Files.empty()) return ReportUsageOf(command, "no FILE");
  // The row's distance from the start of the table is its LoopOptionId, so rows and enum must keep
  // the same order. A required option also needs a ValueName, as the message appends it.
  for (const LoopOptionRow& option : kLoopOptions)
    if (option.Required && TakesOption(parsed->Command, option) &&
        parsed->Values[&option - kLoopOptions] == nullptr)
      return ReportUsageOf(command, std::string(kLoopCommands[command].Name) + " needs " + option.Name + " " +
                                        option.ValueName);
  return 0;
}

// Converts without checks, so `option` must be of kind LOOP_VALUE_COUNT, which the parser has
// already verified.
long GetLoopCount(const LoopArguments* parsed, LoopOptionId option, long absent) {
  const char* value = parsed->Values[option];
  return value != nullptr ? strtol(value, nullptr, 10) : absent;
}

double GetLoopSeconds(const LoopArguments* parsed, LoopOptionId option, double absent) {
  const char* value = parsed->Values[option];
  return value != nullptr ? strtod(value, nullptr) : absent;
}

bool ParseLoopTime(const char* text, const char* stop, int64_t* ms) {
  TimeText time;
  if (!ParseTimeText(text, stop, &time) || time.FieldCount > 2) return false;
  // The last field is the seconds, whether or not minutes come before it.
  int64_t seconds = time.Fields[time.FieldCount - 1];
  // Seconds stop at 59 only beside minutes: "90" passes, "1:90" does not. Rounding comes after
  // this test, so "0:59.9996" passes and becomes 60000 ms.
  if (time.FieldCount == 2 ? time.Fields[0] > 100000 || seconds >= 60 : seconds >= 10000000) return false;
  // The fraction to the nearest millisecond, a half up.
  *ms = GetTimeTextSeconds(&time) * 1000 + (time.Nanoseconds + 500000) / 1000000;
  return true;
}

bool ParseLoopTimes(const char* text, int64_t* startMs, int64_t* endMs) {
  // The first dash divides the text: "0:10-0:40" gives 10000 and 40000.
  const char* dash = strchr(text, '-');
  const char* stop = dash != nullptr ? dash : text + strlen(text);
  *endMs = -1;
  if (!ParseLoopTime(text, stop, startMs)) return false;
  // The times are compared as rounded milliseconds, so "0:10.0001-0:10.0002" is refused: both are
  // 10000. On false the outputs may already have been changed.
  return dash == nullptr ||
         (ParseLoopTime(dash + 1, dash + 1 + strlen(dash + 1), endMs) && *endMs > *startMs);
}

void FormatLoopHelp(std::string* out) {
  *out +=
      "Usage: tamsurel-loop COMMAND FILE [OPTION]...\n"
      "Finds loop points, and carries them between the loop tags of a sound file and the player's\n"
      "loop file, \"" LOOP_SECTION_FILE_NAME "\" in the working directory.\n\nCommands:\n";
  // The head shows only what a command requires; its other options appear in the list below.
  for (int c = 0; c < LOOP_COMMAND_COUNT; c++)
    AppendHelpItem(FormatCommandHead(static_cast<LoopCommandId>(c)), kLoopCommands[c].Help, out);
  *out +=
      "\nThe loop file:\n"
      "  six whole numbers, the loop start and the loop end as minutes, seconds and milliseconds,\n"
      "  and after them, for a loop to the frame, a line \"frames START END\": the loop's first frame\n"
      "  and the first frame after it, at the sound's rate as decoded. The pair counts only while it\n"
      "  lies inside those milliseconds and the sound; else the milliseconds stand, and show, export,\n"
      "  seam and find --near say so. import and find --apply write the pair.\n";
  *out += "\nOptions:\n";
  for (const LoopOptionRow& option : kLoopOptions) {
    std::string name = option.Name;
    if (option.ValueName != nullptr) name += std::string(" ") + option.ValueName;
    // The commands that take the option, put before its help: --window begins "seam, find: ".
    std::string takers;
    for (int c = 0; c < LOOP_COMMAND_COUNT; c++)
      if (TakesOption(static_cast<LoopCommandId>(c), option))
        takers += (takers.empty() ? "" : ", ") + std::string(kLoopCommands[c].Name);
    AppendHelpItem(name, takers + ": " + option.Help, out);
  }
  // These three have no row in the table, being handled outside it, so they are listed by hand.
  AppendHelpItem("-h, --help", "print this help and exit", out);
  AppendHelpItem("--version", "print the version and exit", out);
  AppendHelpItem("--", "end the options: every argument after it is a FILE", out);
  *out +=
      "\nExit status:\n"
      "  0  success, also after --help and --version\n"
      "  1  FILE has no loop tags or no loop worth offering, or a file cannot be read or written\n"
      "  2  a wrong command line, or an OUT that exists without --force\n";
}
