// What every subcommand says when the sound cannot be loaded for want of memory: the store's
// own figures, as the player gives them, not a word that the file is no sound.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/memory_room.h"
#include "spectrum/store/sample_store.h"
#include "tests/loop/loop_tool_fixture.h"
#include "tests/support/wave_writer.h"
#include "tools/loop/commands/internal/loop_commands.h"

namespace {

class LoopSoundTest : public LoopRoomTest {};

TEST_F(LoopSoundTest, SoundTooLargeForMemoryIsRefusedWithTheFigures) {
  gLoopTestRoom = {INT64_MAX, 1};  // no room at all beside the load's own state
  ASSERT_TRUE(WriteFileBytes("sound.wav",
                             MakeWaveBytes(WAVE_FORMAT_TAG_PCM, 2, 44100, 16, MakeNoisePcm16(44100, 5))));
  LoopSound sound = {};
  testing::internal::CaptureStderr();
  EXPECT_EQ(LoadLoopSound("sound.wav", false, &sound), -1);
  std::string said = testing::internal::GetCapturedStderr();
  ASSERT_EQ(GetLastLoadFailure(), STORE_LOAD_OUT_OF_MEMORY);
  EXPECT_EQ(said, std::string("tamsurel-loop: sound.wav: ") + GetLastLoadFailureText() + "\n");
  EXPECT_NE(said.find(" of memory, and "), std::string::npos) << said;
  EXPECT_EQ(sound.Store, nullptr);
}

}  // namespace
