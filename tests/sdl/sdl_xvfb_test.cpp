// The drop prompt in a real SDL window on an X server (run by tests/xvfb_drop_prompt.sh under
// Xvfb): the window titled "Tamsurel" has a 1920 x 1080 client area and shows the text where
// the waiting screen draws it. Skipped on any other video driver.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "media/media.h"

namespace {

// Only standard output is captured, so callers append 2>&1 to get error text too. The result is
// empty when the pipe cannot be opened, and the exit status is dropped.
std::string RunCommand(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char chunk[512];
  while (fgets(chunk, sizeof chunk, pipe) != nullptr) output += chunk;
  pclose(pipe);
  return output;
}

// Reads the number after the first occurrence of the label. A missing label gives -1, which no
// expected size equals, so the check fails and prints the whole text.
int ReadField(const std::string& text, const char* label) {
  size_t at = text.find(label);
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + std::strlen(label));
}

struct Picture {
  int Width = 0;
  int Height = 0;
  std::vector<unsigned char> Rgb;
};

// Reads a binary PPM (P6, 8-bit) as ImageMagick writes it.
bool ReadPpm(const std::string& path, Picture* picture) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maximum = 0;
  in >> magic >> picture->Width >> picture->Height >> maximum;
  // Extraction stops right after the maximum; the single whitespace byte that follows must be
  // consumed or every colour byte would shift by one.
  in.get();
  if (magic != "P6" || maximum != 255 || picture->Width <= 0 || picture->Height <= 0) return false;
  picture->Rgb.resize(static_cast<size_t>(picture->Width) * picture->Height * 3);
  in.read(reinterpret_cast<char*>(picture->Rgb.data()), static_cast<std::streamsize>(picture->Rgb.size()));
  // A truncated file delivers fewer bytes than the header promises and is rejected here.
  return static_cast<size_t>(in.gcount()) == picture->Rgb.size();
}

}  // namespace

TEST(SdlXvfb, DropPromptShowsInTheTamsurelWindow) {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver == nullptr || std::strcmp(driver, "x11") != 0 || std::getenv("DISPLAY") == nullptr)
    GTEST_SKIP() << "needs SDL_VIDEODRIVER=x11 and an X server";
  SetWindowTitle("Tamsurel");
  SetGraphicsMode(1920, 1080, 32, 60);
  SetWindowedMode(1);
  SetAcceptDroppedFiles(1);
  ASSERT_EQ(InitMediaKit(), 0);
  // Each pass draws the text anew because the back buffer is cleared after every present; the
  // window keeps showing the last presented picture.
  for (int pass = 0; pass < 30; ++pass) {
    SetDrawTarget(MEDIA_DRAW_TARGET_BACK_BUFFER);
    DrawFormattedText(896, 533, GetColorValue(255, 255, 255), ".wav をドロップ");
    PresentBackBuffer();
    ClearDrawTarget();
    PumpMessages();
  }
  std::string info = RunCommand("xwininfo -name Tamsurel 2>&1");
  EXPECT_EQ(ReadField(info, "Width: "), 1920) << info;
  EXPECT_EQ(ReadField(info, "Height: "), 1080) << info;
  size_t idAt = info.find("Window id: ");
  ASSERT_NE(idAt, std::string::npos) << info;
  // The label is 11 characters long, so the id runs from there to the next space.
  std::string id = info.substr(idAt + 11, info.find(' ', idAt + 11) - (idAt + 11));
  std::string shot = testing::TempDir() + "/tamsurel_xvfb_prompt.ppm";
  // The capture has to happen before the kit ends, while the window still exists.
  RunCommand("import -window " + id + " -depth 8 ppm:" + shot + " 2>&1");
  EndMediaKit();
  Picture picture;
  ASSERT_TRUE(ReadPpm(shot, &picture));
  ASSERT_EQ(picture.Width, 1920);
  ASSERT_EQ(picture.Height, 1080);
  // The box starts inside out, so the first lit pixel sets all four edges and right stays -1 if
  // none is lit.
  int left = picture.Width, top = picture.Height, right = -1, bottom = -1;
  for (int y = 0; y < picture.Height; ++y) {
    for (int x = 0; x < picture.Width; ++x) {
      // White text on black lights all three channels, so testing red alone is enough.
      if (picture.Rgb[(static_cast<size_t>(y) * picture.Width + x) * 3] == 0) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  ASSERT_GE(right, 0) << "nothing lit in the window";
  // The text is drawn at (896, 533); up to three pixels of blank margin around the first glyphs
  // are allowed.
  EXPECT_GE(left, 896);
  EXPECT_LE(left, 899);
  EXPECT_GE(top, 533);
  EXPECT_LE(top, 536);
  EXPECT_LE(bottom, 533 + 17);
  EXPECT_GE(right - left, 90);
  EXPECT_LE(right - left, 130);
  std::remove(shot.c_str());
}
