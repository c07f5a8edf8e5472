// The seam round drawn with Cairo: the waveform of what the player's --seam plays (every
// channel's lowest and highest sample in each column), the file's own continuation past the
// loop end faintly beneath the part after the join, where the file has one, the join as a red
// line, and the times at both ends and at the join.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/frame_time.h"
#include "base/time_text.h"
#include "tools/loop/commands/internal/cairo_library.h"
#include "tools/loop/commands/internal/loop_commands.h"
#include "tools/loop/commands/internal/seam_outputs.h"
#include "tools/loop/files/atomic_file.h"
#include "tools/loop/finder/store_frames.h"

namespace {

const CairoLibrary* gCairo = nullptr;  // opened by the first picture

constexpr int kPlotLeft = SEAM_PLOT_MARGIN, kPlotWidth = SEAM_PLOT_WIDTH - 2 * SEAM_PLOT_MARGIN;
constexpr double kPlotTop = SEAM_PLOT_MARGIN, kPlotHeight = SEAM_PLOT_HEIGHT - 2 * SEAM_PLOT_MARGIN;

// The lowest and highest sample of any channel over frames [from, to) of `store`, in full scale.
void FindSampleRange(const SampleStore* store, int64_t from, int64_t to, double* low, double* high) {
  for (int64_t frame = from; frame < to; frame++)
    for (int channel = 0; channel < store->Channels; channel++) {
      double sample = ReadStoreSample(store, frame, channel);
      *low = std::min(*low, sample);
      *high = std::max(*high, sample);
    }
}

// A vertical stroke over [low, high] in column `x`, one pixel wide.
void StrokeColumn(cairo_t* drawing, int x, double low, double high) {
  const double middle = kPlotTop + kPlotHeight / 2, scale = kPlotHeight / 2;
  gCairo->cairo_move_to(drawing, x + 0.5, middle - high * scale - 0.5);
  gCairo->cairo_line_to(drawing, x + 0.5, middle - low * scale + 0.5);
}

// Draws the round's columns: in grey where `continuation`, the frames that follow the loop end
// in the file under the part after the join; else the frames the round plays.
void DrawRound(cairo_t* drawing, const SampleStore* store, const PlayedSection* played, SeamRound round,
               bool continuation) {
  const int64_t endPart = played->EndFrame - round.First;
  const int64_t frames = endPart + (round.SkipFrom - played->StartFrame);
  for (int column = 0; column < kPlotWidth; column++) {
    int64_t from = column * frames / kPlotWidth, to = std::max(from + 1, (column + 1) * frames / kPlotWidth);
    double low = 1, high = -1;
    if (continuation) {
      from = std::max(from, endPart) - endPart + played->EndFrame;
      to = std::min(std::max(to, endPart) - endPart + played->EndFrame, store->FrameCount);
      FindSampleRange(store, from, to, &low, &high);
    } else {
      // A column may hold the last frames before the loop end and the first after the start.
      FindSampleRange(store, round.First + from, round.First + std::min(to, endPart), &low, &high);
      FindSampleRange(store, played->StartFrame + std::max(from, endPart) - endPart,
                      played->StartFrame + std::max(to, endPart) - endPart, &low, &high);
    }
    if (low <= high) StrokeColumn(drawing, kPlotLeft + column, low, high);
  }
  gCairo->cairo_stroke(drawing);
}

void DrawTime(cairo_t* drawing, const char* label, int64_t frame, uint32_t rate, double x, double align) {
  char time[32];
  FormatLoopTime(ConvertFramesToMs(frame, rate), time, sizeof time);
  std::string text = std::string(label) + time;
  cairo_text_extents_t extents;
  gCairo->cairo_text_extents(drawing, text.c_str(), &extents);
  gCairo->cairo_move_to(drawing, x - align * extents.x_advance, kPlotTop + kPlotHeight + 2 * kPlotTop / 3);
  gCairo->cairo_show_text(drawing, text.c_str());
}

cairo_status_t AppendPngBytes(void* closure, const unsigned char* bytes, unsigned int count) {
  static_cast<std::vector<uint8_t>*>(closure)->insert(static_cast<std::vector<uint8_t>*>(closure)->end(),
                                                      bytes, bytes + count);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

int GetSeamPlotJoinX(const PlayedSection* played, SeamRound round) {
  const int64_t endPart = played->EndFrame - round.First;
  const int64_t frames = endPart + (round.SkipFrom - played->StartFrame);
  return kPlotLeft + static_cast<int>((2 * endPart * kPlotWidth + frames) / (2 * frames));
}

int WriteSeamPlot(const SampleStore* store, const PlayedSection* played, SeamRound round, const char* outPath,
                  bool force) {
  const char* reason = "";
  gCairo = OpenCairoLibrary(&reason);
  if (gCairo == nullptr)
    return ReportLoopFailure(-1, "%s: cannot be drawn without Cairo: %s", outPath, reason);
  cairo_surface_t* surface =
      gCairo->cairo_image_surface_create(CAIRO_FORMAT_RGB24, SEAM_PLOT_WIDTH, SEAM_PLOT_HEIGHT);
  cairo_t* drawing = gCairo->cairo_create(surface);
  gCairo->cairo_set_source_rgb(drawing, 1, 1, 1);
  gCairo->cairo_paint(drawing);
  gCairo->cairo_set_antialias(drawing, CAIRO_ANTIALIAS_NONE);
  gCairo->cairo_set_line_width(drawing, 1);
  gCairo->cairo_set_source_rgb(drawing, 220 / 255.0, 220 / 255.0, 220 / 255.0);
  gCairo->cairo_move_to(drawing, kPlotLeft, kPlotTop + kPlotHeight / 2 + 0.5);
  gCairo->cairo_line_to(drawing, kPlotLeft + kPlotWidth, kPlotTop + kPlotHeight / 2 + 0.5);
  gCairo->cairo_stroke(drawing);
  // Colours in 255ths, which land on the pixels as they stand.
  gCairo->cairo_set_source_rgb(drawing, 180 / 255.0, 180 / 255.0, 180 / 255.0);
  DrawRound(drawing, store, played, round, true);
  gCairo->cairo_set_source_rgb(drawing, 25 / 255.0, 50 / 255.0, 130 / 255.0);
  DrawRound(drawing, store, played, round, false);
  const int join = GetSeamPlotJoinX(played, round);
  gCairo->cairo_set_source_rgb(drawing, 1, 0, 0);
  gCairo->cairo_move_to(drawing, join + 0.5, kPlotTop);
  gCairo->cairo_line_to(drawing, join + 0.5, kPlotTop + kPlotHeight);
  gCairo->cairo_stroke(drawing);
  gCairo->cairo_set_antialias(drawing, CAIRO_ANTIALIAS_DEFAULT);
  gCairo->cairo_set_source_rgb(drawing, 50 / 255.0, 50 / 255.0, 50 / 255.0);
  gCairo->cairo_select_font_face(drawing, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  gCairo->cairo_set_font_size(drawing, 14);
  const uint32_t rate = played->SampleRate;
  DrawTime(drawing, "", round.First, rate, kPlotLeft, 0);
  DrawTime(drawing, "loop end ", played->EndFrame, rate, join - 8, 1);
  DrawTime(drawing, "loop start ", played->StartFrame, rate, join + 8, 0);
  DrawTime(drawing, "", round.SkipFrom, rate, kPlotLeft + kPlotWidth, 1);
  std::vector<uint8_t> png;
  cairo_status_t status = gCairo->cairo_status(drawing);
  if (status == CAIRO_STATUS_SUCCESS)
    status = gCairo->cairo_surface_write_to_png_stream(surface, AppendPngBytes, &png);
  gCairo->cairo_destroy(drawing);
  gCairo->cairo_surface_destroy(surface);
  // The fonts Cairo keeps for later text, and fontconfig's configuration, are let go of: the
  // tool draws one picture and uses no font after it.
  gCairo->cairo_debug_reset_static_data();
  if (gCairo->FinishFontconfig != nullptr) gCairo->FinishFontconfig();
  if (status != CAIRO_STATUS_SUCCESS)
    return ReportLoopFailure(-1, "%s: cannot be drawn: %s", outPath, gCairo->cairo_status_to_string(status));
  if (WriteNewFile(outPath, png.data(), png.size(), force) != 0)
    return ReportLoopFailure(-1, "%s: cannot be written: %s", outPath, strerror(errno));
  return 0;
}
