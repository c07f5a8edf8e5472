// The table and the JSON of `find`'s candidates.
#include "tools/loop/commands/internal/find_output.h"

#include <cmath>
#include <cstdio>

#include "app/loop/played_section.h"
#include "base/frame_time.h"
#include "base/message_text.h"
#include "base/time_text.h"

namespace {

// The loop file for a candidate on one line, "m s ms / m s ms / frames S E".
std::string FormatLoopFileLine(const LoopCandidate& c, uint32_t sampleRate) {
  char text[160];
  int length = FormatLoopSectionText(c.StartFrame, c.EndFrame, sampleRate, text, sizeof text);
  // The last character is dropped so that a closing line break does not turn into a trailing
  // separator: "a\nb\n" becomes "a / b". A length of zero or less gives an empty line.
  std::string line(text, static_cast<size_t>(length > 0 ? length - 1 : 0));
  for (size_t at = line.find('\n'); at != std::string::npos; at = line.find('\n', at))
    line.replace(at, 1, " / ");
  return line;
}

// NAN means that there is no typical step to measure against; the table then prints "none" and the
// JSON null. A jump of 0.6 over a typical step of 0.2 gives 3, shown as "3.0 times".
double GetJumpRatio(const SeamJump* jump) {
  return jump->TypicalStep > 0 ? jump->Jump / jump->TypicalStep : NAN;
}

}  // namespace

// Zero has no finite logarithm, so a seam with no mismatch gives NAN just as an unjudged one does;
// the seam text printed beside it in the JSON tells the two apart. A total of 0.01 gives -20.
double GetSeamDecibels(const SeamMismatch* seam) {
  double total = GetSeamMismatchTotal(seam);
  return total > 0 && std::isfinite(total) ? 10 * std::log10(total) : NAN;
}

// The finite test comes first because NAN would pass the zero test unnoticed and be printed as a
// figure. A total of 0.5 gives "-3.0 dB", while zero gets a word that depends on the evidence.
std::string FormatSeamFigure(const SeamMismatch* seam) {
  double total = GetSeamMismatchTotal(seam);
  char text[32];
  if (!std::isfinite(total)) return "unjudged";
  if (total <= 0) return seam->Evidence == SEAM_EVIDENCE_JOIN ? "clean" : "exact";
  snprintf(text, sizeof text, "%.1f dB", 10 * std::log10(total));
  return text;
}

const char* GetSeamEvidenceName(SeamEvidence evidence) {
  switch (evidence) {
    case SEAM_EVIDENCE_BOTH: return "both";
    case SEAM_EVIDENCE_AFTER: return "after";
    case SEAM_EVIDENCE_BEFORE: return "before";
    case SEAM_EVIDENCE_JOIN: return "join";
  }
  // Reached only by a value outside the cases above. With no default case, a compiler that checks
  // switches over enums can point out an enumerator added later.
  return "join";
}

void FormatFindTable(const char* path, uint32_t sampleRate, int64_t frameCount,
                     const std::vector<LoopCandidate>& candidates, std::string* out) {
  char total[32];
  FormatLoopTime(ConvertFramesToMs(frameCount, sampleRate), total, sizeof total);
  AppendFormat(out, "%s: %s, %lld frames at %u Hz\n", EscapeControlCharacters(path).c_str(), total,
               static_cast<long long>(frameCount), sampleRate);
  // The column widths repeat those of the row format below; change both together or the headings
  // drift off their columns.
  AppendFormat(out, "%4s  %-22s  %-22s  %-22s  %5s  %-10s  %-9s  %-6s  %-10s  %s\n", "rank",
               "start frame (time)", "end frame (time)", "length", "score", "kind", "seam", "by", "jump",
               "loop file");
  for (size_t i = 0; i < candidates.size(); i++) {
    const LoopCandidate& c = candidates[i];
    char start[32], end[32], length[32], cell[3][64], jump[32];
    FormatLoopTime(ConvertFramesToMs(c.StartFrame, sampleRate), start, sizeof start);
    FormatLoopTime(ConvertFramesToMs(c.EndFrame, sampleRate), end, sizeof end);
    FormatLoopTime(ConvertFramesToMs(c.EndFrame - c.StartFrame, sampleRate), length, sizeof length);
    snprintf(cell[0], sizeof cell[0], "%lld (%s)", static_cast<long long>(c.StartFrame), start);
    snprintf(cell[1], sizeof cell[1], "%lld (%s)", static_cast<long long>(c.EndFrame), end);
    snprintf(cell[2], sizeof cell[2], "%lld (%s)", static_cast<long long>(c.EndFrame - c.StartFrame), length);
    double ratio = GetJumpRatio(&c.Jump);
    if (std::isnan(ratio)) snprintf(jump, sizeof jump, "none");
    else snprintf(jump, sizeof jump, "%.1f times", ratio);
    // The rank is the place in the vector counted from 1, and ApplyCandidate takes that 1 off
    // again, so rows in another order would make --apply write a different candidate than the one
    // shown.
    AppendFormat(out, "%4zu  %-22s  %-22s  %-22s  %5.3f  %-10s  %-9s  %-6s  %-10s  %s", i + 1, cell[0],
                 cell[1], cell[2], c.Score, GetLoopKindName(c.Kind), FormatSeamFigure(&c.Seam).c_str(),
                 GetSeamEvidenceName(c.Seam.Evidence), jump, FormatLoopFileLine(c, sampleRate).c_str());
    AppendFormat(out, "\n");
  }
}

// No candidates still give "[]", which matters when several files are run: PrintFileProcess takes
// empty output for a file that could not be read.
void FormatFindJson(uint32_t sampleRate, const std::vector<LoopCandidate>& candidates, std::string* out) {
  *out += "[";
  for (size_t i = 0; i < candidates.size(); i++) {
    const LoopCandidate& c = candidates[i];
    char text[160];
    FormatLoopSectionText(c.StartFrame, c.EndFrame, sampleRate, text, sizeof text);
    double decibels = GetSeamDecibels(&c.Seam), ratio = GetJumpRatio(&c.Jump);
    // The comma goes before each object but the first, so none trails. Frames become double before
    // the division to keep fractions of a millisecond: frame 100 at 44100 Hz gives 2.268.
    AppendFormat(
        out,
        "%s{\"rank\":%zu,\"start_frame\":%lld,\"end_frame\":%lld,\"length_frames\":%lld,\"score\":%.4f,"
        "\"start_ms\":%.3f,\"end_ms\":%.3f,",
        i > 0 ? "," : "", i + 1, static_cast<long long>(c.StartFrame), static_cast<long long>(c.EndFrame),
        static_cast<long long>(c.EndFrame - c.StartFrame), c.Score,
        static_cast<double>(c.StartFrame) * 1000 / sampleRate,
        static_cast<double>(c.EndFrame) * 1000 / sampleRate);
    // JSON has no literal for NAN, so a missing figure is written as null.
    if (std::isnan(decibels)) AppendFormat(out, "\"seam_db\":null,");
    else AppendFormat(out, "\"seam_db\":%.2f,", decibels);
    AppendFormat(out, "\"kind\":\"%s\",\"seam\":\"%s\",\"seam_evidence\":\"%s\",", GetLoopKindName(c.Kind),
                 FormatSeamFigure(&c.Seam).c_str(), GetSeamEvidenceName(c.Seam.Evidence));
    if (std::isnan(ratio)) AppendFormat(out, "\"jump_ratio\":null,");
    else AppendFormat(out, "\"jump_ratio\":%.3f,", ratio);
    // Unlike the table, this carries the loop file's text with its line breaks, hence the quoting.
    AppendFormat(out, "\"loop_file\":%s}", QuoteJsonText(text).c_str());
  }
  *out += "]";
}
