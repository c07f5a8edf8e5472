// The table of tamsurel-loop's commands and options, in the order the usage line and --help give
// them.
#include "tools/loop/commands/internal/loop_options.h"

#include "tools/loop/finder/seam_measure.h"

namespace {

// Holds the constant rows that drive the parser, the usage line and --help, so one edit here
// changes all three. An option row carries its value's kind and limits, the commands that take it
// and the wording of its messages. Bit builds the command mask that TakesOption tests: LOOP_SEAM
// is 3 and LOOP_FIND is 4, so --window holds 8 | 16 = 24.
constexpr unsigned Bit(LoopCommandId command) { return 1u << command; }

}  // namespace

// Indexed by LoopCommandId, so the rows must stay in the enum's order. The size is fixed by
// LOOP_COMMAND_COUNT: an enumerator added without a row would leave a null Name for the parser's
// strcmp.
const LoopCommandRow kLoopCommands[LOOP_COMMAND_COUNT] = {
    {"show", false, "the loop tags, the player's section, and the loop each engine plays"},
    {"import", false, "write the loop file from the tags (the old one kept as .bak)"},
    {"export", false, "write OUT: FILE with the player's section as loop tags"},
    {"seam", false, "the section's seam against the file's own continuation, and a better end"},
    {"find", true, "the loops of each FILE, ranked, exact to the frame"},
};

// Indexed by LoopOptionId, with the same rule on order. Least and Most are read only for
// LOOP_VALUE_COUNT and are 0 elsewhere. A flag has a null ValueName and an empty Problem, since it
// has no value to refuse. Defaults and limits quoted in the texts are only words: the default for
// --seconds, for example, is the 2 that RunSeam passes, so a change there needs one here too.
const LoopOptionRow kLoopOptions[LOOP_OPTION_COUNT] = {
    {"-o", "OUT", LOOP_VALUE_TEXT, 0, 0, Bit(LOOP_EXPORT), true, "takes the file to write",
     "the file to write"},
    {"--for", "ENGINE", LOOP_VALUE_TEXT, 0, 0, Bit(LOOP_EXPORT), false, "takes an ENGINE",
     "the loop tags as ENGINE reads them: rpgmaker, mkxp, sdl,\nvgmstream, godot, zdoom, xash, or generic "
     "(the "
     "default)"},
    {"--force", nullptr, LOOP_VALUE_NONE, 0, 0, Bit(LOOP_EXPORT) | Bit(LOOP_SEAM), false, "",
     "replace an existing OUT, OUT.wav or OUT.png"},
    {"--top", "N", LOOP_VALUE_COUNT, 1, 1000, Bit(LOOP_FIND), false, "takes a count from 1 to 1000",
     "how many candidates to list for each FILE (5)"},
    {"--min-length", "SECS", LOOP_VALUE_SECONDS, 0, 0, Bit(LOOP_FIND), false, "takes seconds",
     "the shortest loop (8 beats of the music, 4 s where it has no\nsteady beat; the whole of the music is "
     "offered from 2 s)"},
    {"--max-length", "SECS", LOOP_VALUE_SECONDS, 0, 0, Bit(LOOP_FIND), false, "takes seconds",
     "the longest loop (the whole file)"},
    {"--near", "TIMES", LOOP_VALUE_TIMES, 0, 0, Bit(LOOP_FIND), false, "takes M:SS.mmm or M:SS.mmm-M:SS.mmm",
     "only within 2 s of a start (M:SS.mmm) or a start and end (two, by a dash)"},
    {"--window", "MS", LOOP_VALUE_COUNT, 1, SEAM_MAX_WINDOW_MS, Bit(LOOP_SEAM) | Bit(LOOP_FIND), false,
     "takes milliseconds from 1 to 1000", "how far either side a loop end is refined (50)"},
    {"--render", "OUT.wav", LOOP_VALUE_TEXT, 0, 0, Bit(LOOP_SEAM), false, "takes the WAVE file to write",
     "write the seam round, what tamsurel --seam plays across the wrap:\nthe --seconds before the loop end, "
     "then those after its start"},
    {"--plot", "OUT.png", LOOP_VALUE_TEXT, 0, 0, Bit(LOOP_SEAM), false, "takes the PNG file to write",
     "draw the seam round's waveform, 1600 x 500, the file's own\ncontinuation past the loop end faintly "
     "beneath it, the join in red"},
    {"--seconds", "S", LOOP_VALUE_SECONDS, 0, 0, Bit(LOOP_SEAM), false, "takes seconds",
     "the seam round's length on each side of the wrap (2)"},
    {"--json", nullptr, LOOP_VALUE_NONE, 0, 0, Bit(LOOP_FIND), false, "",
     "JSON for scripts in place of the table"},
    {"--apply", "K", LOOP_VALUE_COUNT, 1, 1000, Bit(LOOP_FIND), false, "takes a candidate's rank",
     "write candidate K to the loop file (the old one kept as .bak)"},
};
