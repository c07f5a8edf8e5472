// The one table of tamsurel-loop's commands and options, and the command line read by it: the
// parser, the one-line usage and --help are all made from the table, so an option is declared
// once.
#pragma once

#include <string>
#include <vector>

enum LoopCommandId { LOOP_SHOW, LOOP_IMPORT, LOOP_EXPORT, LOOP_SEAM, LOOP_FIND, LOOP_COMMAND_COUNT };

enum LoopOptionId {
  LOOP_OPTION_OUT,
  LOOP_OPTION_FOR,
  LOOP_OPTION_FORCE,
  LOOP_OPTION_TOP,
  LOOP_OPTION_MIN_LENGTH,
  LOOP_OPTION_MAX_LENGTH,
  LOOP_OPTION_NEAR,
  LOOP_OPTION_WINDOW,
  LOOP_OPTION_RENDER,
  LOOP_OPTION_PLOT,
  LOOP_OPTION_SECONDS,
  LOOP_OPTION_JSON,
  LOOP_OPTION_APPLY,
  LOOP_OPTION_COUNT
};

// How an option's value is checked before any command sees it.
enum LoopValueKind {
  LOOP_VALUE_NONE,     // a flag
  LOOP_VALUE_TEXT,     // any text that is not empty
  LOOP_VALUE_COUNT,    // a whole number from Least to Most
  LOOP_VALUE_SECONDS,  // seconds, not negative
  LOOP_VALUE_TIMES,    // M:SS.mmm, or two of them joined by a dash, the second after the first
};

struct LoopCommandRow {
  const char* Name;
  bool SeveralFiles;  // FILE... rather than one FILE
  const char* Help;
};

struct LoopOptionRow {
  const char* Name;
  const char* ValueName;  // null for a flag
  LoopValueKind Kind;
  long Least;
  long Most;
  unsigned Commands;    // a bit per LoopCommandId that takes it
  bool Required;        // for those commands
  const char* Problem;  // what a wrong value is told, after the option's name
  const char* Help;     // a "\n" starts a further line of --help
};

extern const LoopCommandRow kLoopCommands[LOOP_COMMAND_COUNT];
extern const LoopOptionRow kLoopOptions[LOOP_OPTION_COUNT];

// A command line read by the table.
struct LoopArguments {
  LoopCommandId Command;
  std::vector<const char*> Files;
  const char* Values[LOOP_OPTION_COUNT];  // null where not given; "" for a flag given
  std::vector<const char*> Given;         // the options and their values as given, in order
};

// Reads the command line after the program's name: 0, or the usage status after saying why.
int ParseLoopArguments(int count, char** arguments, LoopArguments* parsed);
// Says what is wrong with the command line, followed by the command's usage: the usage status.
int ReportLoopUsage(LoopCommandId command, const char* problem);
// The value of a count option, or `absent` where it was not given.
long GetLoopCount(const LoopArguments* parsed, LoopOptionId option, long absent);
// The value of a seconds option, or `absent` where it was not given.
double GetLoopSeconds(const LoopArguments* parsed, LoopOptionId option, double absent);
// M:SS.mmm (or plain seconds, fewer than 10^7) into milliseconds, the minutes at most 100000;
// false where the text is not one.
bool ParseLoopTime(const char* text, const char* stop, int64_t* ms);
// Splits TIMES into its start and its end (-1 where only a start is given).
bool ParseLoopTimes(const char* text, int64_t* startMs, int64_t* endMs);
// --help, made from the table.
void FormatLoopHelp(std::string* out);
