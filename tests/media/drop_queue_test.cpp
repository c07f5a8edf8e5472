// The drop queue: order, the cap of 1000, paths too long for DroppedPath, and paths added
// from outside the window.
#include <gtest/gtest.h>

#include <string>

#include "media/core/internal/drop_queue.h"
#include "media/media.h"

static std::string TakePath(void) {
  static char path[MEDIA_PATH_CAPACITY];
  if (TakeDroppedPath(path, sizeof path) != 0) return "<none>";
  return path;
}

TEST(DropQueue, PathsComeOutInTheOrderDropped) {
  ClearDropQueue();
  EXPECT_EQ(TakePath(), "<none>");
  QueueDroppedPath("/music/a.wav");
  QueueDroppedPath("/music/ドロップ b.ogg");
  QueueDroppedPath("/music/c.opus");
  EXPECT_EQ(GetDroppedFileCount(), 3);
  EXPECT_EQ(TakePath(), "/music/a.wav");
  EXPECT_EQ(GetDroppedFileCount(), 2);
  QueueDroppedPath("/music/d.wav");
  EXPECT_EQ(TakePath(), "/music/ドロップ b.ogg");
  EXPECT_EQ(TakePath(), "/music/c.opus");
  EXPECT_EQ(TakePath(), "/music/d.wav");
  EXPECT_EQ(GetDroppedFileCount(), 0);
  EXPECT_EQ(TakePath(), "<none>");
}

TEST(DropQueue, HoldsAtMostAThousandAndDiscardsFurtherOnes) {
  ClearDropQueue();
  for (int i = 0; i < MEDIA_DROP_QUEUE_CAPACITY + 5; ++i)
    EXPECT_EQ(QueueDroppedPath(("/p/" + std::to_string(i)).c_str()), i < MEDIA_DROP_QUEUE_CAPACITY ? 0 : -1);
  EXPECT_EQ(GetDroppedFileCount(), MEDIA_DROP_QUEUE_CAPACITY);
  EXPECT_EQ(TakePath(), "/p/0");
  EXPECT_EQ(QueueDroppedPath("/p/late"), 0);  // room again for one
  EXPECT_EQ(QueueDroppedPath("/p/later"), -1);
  for (int i = 1; i < MEDIA_DROP_QUEUE_CAPACITY; ++i) ASSERT_EQ(TakePath(), "/p/" + std::to_string(i));
  EXPECT_EQ(TakePath(), "/p/late");
  EXPECT_EQ(GetDroppedFileCount(), 0);
}

TEST(DropQueue, APathThatDoesNotFitIsSkippedNeverCut) {
  ClearDropQueue();
  std::string fits = "/" + std::string(MEDIA_PATH_CAPACITY - 2, 'f');
  std::string tooLong = "/" + std::string(MEDIA_PATH_CAPACITY - 1, 'x');
  EXPECT_EQ(QueueDroppedPath(tooLong.c_str()), -1);
  EXPECT_EQ(QueueDroppedPath(fits.c_str()), 0);
  QueueDroppedPath("/after.wav");
  EXPECT_EQ(GetDroppedFileCount(), 2);
  EXPECT_EQ(TakePath(), fits);
  // A caller's buffer too small for the path: nothing is copied and the path is gone.
  QueueDroppedPath("/a/rather/long/path.wav");
  char small[8] = "unused";
  EXPECT_EQ(TakePath(), "/after.wav");
  EXPECT_EQ(TakeDroppedPath(small, sizeof small), -1);
  EXPECT_EQ(small[0], '\0');
  EXPECT_EQ(GetDroppedFileCount(), 0);
}

// A path named outside the window joins the same queue, behind dropped ones, under the same
// setting and the same cap.
TEST(DropQueue, AddedPathsQueueAsDropsDo) {
  ClearDropQueue();
  SetAcceptDroppedFiles(0);
  EXPECT_EQ(AddDroppedPath("/shell/a.wav"), -1);
  EXPECT_EQ(GetDroppedFileCount(), 0);
  SetAcceptDroppedFiles(1);
  QueueDroppedPath("/dropped.wav");
  EXPECT_EQ(AddDroppedPath("/shell/a.wav"), 0);
  EXPECT_EQ(AddDroppedPath(("/" + std::string(MEDIA_PATH_CAPACITY, 'x')).c_str()), -1);
  for (int i = 2; i < MEDIA_DROP_QUEUE_CAPACITY; ++i) ASSERT_EQ(AddDroppedPath("/p"), 0);
  EXPECT_EQ(AddDroppedPath("/p/over"), -1);
  EXPECT_EQ(TakePath(), "/dropped.wav");
  EXPECT_EQ(TakePath(), "/shell/a.wav");
  ClearDropQueue();
  SetAcceptDroppedFiles(0);  // as a fresh program has it
}
