// Formatted text on the scripted backend: placed by its top-left corner, formatted printf
// style, clipped at the edges, safe with malformed UTF-8; the drop prompt where the waiting
// screen puts it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "media/core/internal/back_buffer.h"
#include "media/media.h"
#include "media/script/script.h"

namespace {

// Draws text into the back buffer and judges it by its pixels, either as a lit box in the
// presented picture or by comparing the top rows of two drawings. The KitRun tests start with a
// reset script and a running kit. The TextFont tests handle the kit themselves, because they check
// drawing without it and a start that fails.
const MediaColor White = 0xFFFFFF;

struct KitRun : testing::Test {
  void SetUp() override {
    ResetScript();
    ASSERT_EQ(InitMediaKit(), 0);
  }
  void TearDown() override { EndMediaKit(); }
};

// Presents first, because the box is searched in the last presented picture and not in the back
// buffer.
ScriptBox PresentAndFindText(int left, int top, int right, int bottom) {
  PresentBackBuffer();
  return FindLitBox(GetLastPresentedPicture(), left, top, right, bottom, 0);
}

}  // namespace

TEST_F(KitRun, DropPromptIsDrawnAtItsTopLeft) {
  ASSERT_EQ(DrawFormattedText(896, 533, White, ".wav をドロップ"), 0);
  ScriptBox box = PresentAndFindText(0, 0, MEDIA_SCREEN_WIDTH, MEDIA_SCREEN_HEIGHT);
  ASSERT_TRUE(box.Found);
  // The first glyph is a full stop low in its cell and the kana reach near the cell's top.
  EXPECT_GE(box.Left, 896);
  EXPECT_LE(box.Left, 899);
  EXPECT_GE(box.Top, 533);
  EXPECT_LE(box.Top, 536);
  EXPECT_LE(box.Bottom, 533 + 17);
  // Five kana of 16 pixels and ".wav " of about half that each.
  EXPECT_GE(box.Right - box.Left, 90);
  EXPECT_LE(box.Right - box.Left, 130);
  // The box alone would also accept a few scattered pixels, so the lit ones inside it are counted
  // as well.
  EXPECT_GT(CountLitPixels(GetLastPresentedPicture(), box.Left, box.Top, box.Right, box.Bottom, 128), 100);
}

TEST_F(KitRun, TextMovesWithItsPosition) {
  DrawFormattedText(100, 200, White, "音量　%03d　％", 42);
  ScriptBox first = PresentAndFindText(0, 0, MEDIA_SCREEN_WIDTH, MEDIA_SCREEN_HEIGHT);
  // Without this the first text could still be in the buffer and widen the second box.
  ClearDrawTarget();
  DrawFormattedText(1337, 901, White, "音量　%03d　％", 42);
  ScriptBox moved = PresentAndFindText(0, 0, MEDIA_SCREEN_WIDTH, MEDIA_SCREEN_HEIGHT);
  ASSERT_TRUE(first.Found && moved.Found);
  EXPECT_EQ(moved.Left - first.Left, 1237);
  EXPECT_EQ(moved.Top - first.Top, 701);
  EXPECT_EQ(moved.Right - moved.Left, first.Right - first.Left);
  EXPECT_EQ(moved.Bottom - moved.Top, first.Bottom - first.Top);
}

TEST_F(KitRun, FormatsLikePrintf) {
  DrawFormattedText(10, 10, White, "%02d:%02d:%03d", 1, 2, 3);
  // A copy is needed, as the pointer leads to the live buffer that the next clear wipes. Forty
  // rows hold the whole line of text, which starts at row 10.
  std::vector<uint32_t> formatted(GetBackBufferPixels(), GetBackBufferPixels() + MEDIA_SCREEN_WIDTH * 40);
  ClearDrawTarget();
  DrawFormattedText(10, 10, White, "01:02:003");
  EXPECT_TRUE(std::equal(formatted.begin(), formatted.end(), GetBackBufferPixels()));
  ClearDrawTarget();
  DrawFormattedText(10, 10, White, "01:02:03");
  // One digit less must change the picture; this keeps two blank buffers from passing the test.
  EXPECT_FALSE(std::equal(formatted.begin(), formatted.end(), GetBackBufferPixels()));
}

TEST_F(KitRun, ClipsTextAtEveryEdge) {
  // The first four places cut the text at one edge each. The others lie near the limits of int,
  // where multiplying a coordinate by a row width would overflow 32 bits. Text wholly off the
  // screen still returns 0.
  const int places[][2] = {{1910, 500},      {-8, 500},       {500, -8},       {500, 1075},
                           {-2000000000, 3}, {2000000000, 3}, {3, -2000000000}};
  for (const auto& place : places) {
    ClearDrawTarget();
    EXPECT_EQ(DrawFormattedText(place[0], place[1], White, "スタート 音量　%03d　％", 100), 0);
  }
  ClearDrawTarget();
  DrawFormattedText(1910, 1075, White, "ドロップ");
  ScriptBox box = PresentAndFindText(0, 0, MEDIA_SCREEN_WIDTH, MEDIA_SCREEN_HEIGHT);
  ASSERT_TRUE(box.Found);
  // Pixels running past the right edge into the next row would show up at a small Left.
  EXPECT_GE(box.Left, 1910);
  EXPECT_GE(box.Top, 1075);
}

// Each byte of a malformed sequence draws as U+FFFD, so what follows it still reads.
TEST_F(KitRun, DrawsMalformedUtf8AsReplacementsAndSurvivesOverlongText) {
  // Each case is drawn twice, first as valid text with the replacements written out, then from the
  // broken bytes, and the pixels must match. For "a\xE3(b" the lead byte becomes one replacement
  // and the "(" after it is still drawn.
  const std::string r = "\uFFFD";
  const struct {
    const char* name;
    const char* text;
    std::string drawnAs;
  } broken[] = {
      {"cut short", "\xE3\x83", r + r},
      {"no lead byte", "\xFF\xFE", r + r},
      {"overlong slash", "\xC0\xAF", r + r},
      {"overlong in three bytes", "\xE0\x80\xAF", r + r + r},
      {"surrogate", "\xED\xA0\x80", r + r + r},
      {"ASCII inside a sequence", "a\xE3(b", "a" + r + "(b"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
  };
  const size_t rows = MEDIA_SCREEN_WIDTH * 40;
  for (const auto& c : broken) {
    SCOPED_TRACE(c.name);
    ClearDrawTarget();
    EXPECT_EQ(DrawFormattedText(10, 10, White, "%s", c.drawnAs.c_str()), 0);
    std::vector<uint32_t> expected(GetBackBufferPixels(), GetBackBufferPixels() + rows);
    ClearDrawTarget();
    EXPECT_EQ(DrawFormattedText(10, 10, White, "%s", c.text), 0);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), GetBackBufferPixels()));
  }
  std::string longText(5000, 'W');
  EXPECT_EQ(DrawFormattedText(0, 100, White, "%s", longText.c_str()), 0);
  ScriptBox box = PresentAndFindText(0, 100, MEDIA_SCREEN_WIDTH, 120);
  // Overlong text is cut at the screen's edge and not dropped, so the lit box reaches the full
  // width.
  EXPECT_EQ(box.Right, MEDIA_SCREEN_WIDTH);
}

TEST(TextFont, DrawingNeedsARunningKit) {
  ResetScript();
  EXPECT_EQ(DrawFormattedText(0, 0, White, "x"), -1);
}

// With no font installed the kit refuses to start and says which package is missing.
TEST(TextFont, InitFailsNamingThePackageWhenNoFontExists) {
  ResetScript();
  std::string dir = testing::TempDir();
  std::string config = dir + "/empty-fonts.conf";
  // The configuration names a cache directory but no font directory, so fontconfig finds no font.
  std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" << dir
                        << "</cachedir></fontconfig>\n";
  const char* saved = std::getenv("FONTCONFIG_FILE");
  // Copied before setenv, which may invalidate the string that getenv returned.
  std::string previous = saved ? saved : "";
  setenv("FONTCONFIG_FILE", config.c_str(), 1);
  testing::internal::CaptureStderr();
  int result = InitMediaKit();
  std::string said = testing::internal::GetCapturedStderr();
  if (saved) setenv("FONTCONFIG_FILE", previous.c_str(), 1);
  else unsetenv("FONTCONFIG_FILE");
  EXPECT_EQ(result, -1);
  EXPECT_NE(said.find("fonts-ipafont-gothic"), std::string::npos);
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
  // The kit must give up over the font before it starts the backend.
  EXPECT_EQ(GetScriptInitCount(), 0);
  // With the environment restored, a failed start must not prevent a later one.
  ASSERT_EQ(InitMediaKit(), 0);
  EndMediaKit();
}
