// Renders the playing screen of the real program on the scripted backend and writes it as a
// binary PPM, for the README's screenshot: readme_screenshot OUT.ppm
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/tamsurel.h"
#include "media/script/script.h"
#include "tests/support/wave_writer.h"

namespace {

// Runs the whole program on made-up input and saves one of its pictures. main creates a sound and
// a loop file in a fresh temporary directory, schedules the input by pass number and hands control
// to RunTamsurel until the scheduled close. Meanwhile the present hook fills gShown, which main
// then writes out as RGB bytes.
const int kRate = 44100;
const int kShownPass = 150;
const int kSpaceKey = 57;  // scan code of the space bar
std::vector<uint32_t> gShown;

// Two seconds of many partials whose loudness falls with frequency, like a mix of
// instruments: every band gets something, the low ones most.
std::vector<uint8_t> MakeMixLikeSound(void) {
  const int frames = 2 * kRate;
  std::vector<double> mix(frames, 0.0);
  // The fixed seed gives the same partials on every run, and unsigned overflow wraps by
  // definition. Frequencies stay within 40 to 21039 Hz, below half of kRate.
  unsigned seed = 7;
  for (int partial = 0; partial < 400; partial++) {
    seed = seed * 1103515245u + 12345u;
    double frequency = 40.0 + (seed >> 8) % 21000;
    double amplitude = 0.012 * std::exp(-frequency / 4000.0);
    double phase = (seed & 0xFF) / 40.0;
    for (int f = 0; f < frames; f++) mix[f] += amplitude * std::sin(2 * M_PI * frequency * f / kRate + phase);
  }
  std::vector<uint8_t> pcm;
  for (double sample : mix) {
    // The sum of the partials is clamped before scaling, so a peak beyond full scale flattens
    // instead of wrapping around in 16 bits.
    long value = std::lround(std::fmax(-1.0, std::fmin(1.0, sample)) * 32767.0);
    for (int channel = 0; channel < 2; channel++) {
      pcm.push_back(static_cast<uint8_t>(value & 0xFF));
      pcm.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
    }
  }
  return pcm;
}

void KeepShownPicture(int pass, const uint32_t* pixels, void*) {
  // gShown stays empty if the run ends before this pass, which main reports as a failure.
  if (pass == kShownPass) gShown.assign(pixels, pixels + MEDIA_SCREEN_WIDTH * MEDIA_SCREEN_HEIGHT);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s OUT.ppm\n", argv[0]);
    return 2;
  }
  std::string out = argv[1];
  char dir[] = "/tmp/tamsurel-screenshot-XXXXXX";
  if (mkdtemp(dir) == nullptr || chdir(dir) != 0) return 1;
  std::string sound = std::string(dir) + "/mix.wav";
  WriteFileBytes(sound, MakeWaveBytes(1, 2, kRate, 16, MakeMixLikeSound()));
  FILE* loop = fopen("spectrum loop time.csv", "w");
  if (loop == nullptr) return 1;
  fputs("0 0 0\n0 2 0\n", loop);
  fclose(loop);

  ResetScript();
  ScheduleDroppedPath(1, sound.c_str());
  ScheduleKeyDown(4, kSpaceKey);
  ScheduleKeyUp(5, kSpaceKey);
  ScheduleWheelNotches(kShownPass - 10, -20);
  // Closing at pass 151 lets pass 150 be presented first.
  ScheduleWindowClose(kShownPass + 1);
  SetScriptPresentHook(KeepShownPicture, nullptr);
  int code = RunTamsurel();
  unlink(sound.c_str());
  unlink("spectrum loop time.csv");
  // rmdir needs an empty directory, so both files are unlinked before it.
  rmdir(dir);
  if (code != 0 || gShown.empty()) {
    fprintf(stderr, "readme_screenshot: the run ended with %d before pass %d\n", code, kShownPass);
    return 1;
  }
  FILE* file = fopen(out.c_str(), "wb");
  if (file == nullptr) return 1;
  fprintf(file, "P6\n%d %d\n255\n", static_cast<int>(MEDIA_SCREEN_WIDTH),
          static_cast<int>(MEDIA_SCREEN_HEIGHT));
  for (uint32_t pixel : gShown) {
    // The casts keep the low eight bits: 0xFF8040 becomes 255, 128, 64.
    unsigned char rgb[3] = {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                            static_cast<uint8_t>(pixel)};
    fwrite(rgb, 1, 3, file);
  }
  // fclose flushes what is still buffered, so a late write error shows here.
  return fclose(file) == 0 ? 0 : 1;
}
