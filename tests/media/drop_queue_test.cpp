// The drop queue: order, the cap of 1000, paths too long for DroppedPath, paths added from
// outside the window, and what drops could not queue, said once a cause.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/core/internal/drop_queue.h"
#include "media/media.h"
#include "tests/support/captured_output.h"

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
    EXPECT_EQ(QueueDroppedPath(("/p/" + std::to_string(i)).c_str()),
              i < MEDIA_DROP_QUEUE_CAPACITY ? 0 : DROP_QUEUE_FULL);
  EXPECT_EQ(GetDroppedFileCount(), MEDIA_DROP_QUEUE_CAPACITY);
  EXPECT_EQ(TakePath(), "/p/0");
  EXPECT_EQ(QueueDroppedPath("/p/late"), 0);  // room again for one
  EXPECT_EQ(QueueDroppedPath("/p/later"), DROP_QUEUE_FULL);
  for (int i = 1; i < MEDIA_DROP_QUEUE_CAPACITY; ++i) ASSERT_EQ(TakePath(), "/p/" + std::to_string(i));
  EXPECT_EQ(TakePath(), "/p/late");
  EXPECT_EQ(GetDroppedFileCount(), 0);
}

TEST(DropQueue, APathThatDoesNotFitIsSkippedNeverCut) {
  ClearDropQueue();
  std::string fits = "/" + std::string(MEDIA_PATH_CAPACITY - 2, 'f');
  std::string tooLong = "/" + std::string(MEDIA_PATH_CAPACITY - 1, 'x');
  EXPECT_EQ(QueueDroppedPath(tooLong.c_str()), DROP_PATH_TOO_LONG);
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

// Each pump's drops that could not be queued are said in one line for each cause, naming the
// first of them, however many there were; a name is escaped, and one too long for a line is
// shown by its start, cut between characters. Nothing is said for drops that fit, nor while
// drops are off.
TEST(DropQueue, WhatDropsCouldNotQueueIsSaidOnceForEachCause) {
  ClearDropQueue();
  SetAcceptDroppedFiles(1);
  // 47 bytes, then a character of three: the shown start stops before it.
  const std::string tooLong = "/" + std::string(46, 'x') + "ドロップ" + std::string(MEDIA_PATH_CAPACITY, 'x');
  // The three paths of the bursts before it wait already.
  std::vector<std::string> filling;
  for (int i = 3; i < MEDIA_DROP_QUEUE_CAPACITY; ++i) filling.push_back("/p/" + std::to_string(i));
  filling.push_back("/p/\x1b[2Jone too many");
  filling.push_back("/p/and another");
  const struct {
    const char* Name;
    bool Accepting;
    std::vector<std::string> Paths, NotFiles;
    std::string Said;
  } bursts[] = {
      {"every path fits", true, {"/a.wav", "/b.wav"}, {}, ""},
      {"one too long, and an item that names no file",
       true,
       {tooLong, "/c.wav"},
       {"http://example.com/\x9b"},
       "Tamsurel: ignored 'http://example.com/\\x9B' of a drop: it is not the URI of a file on this "
       "computer\n"
       "Tamsurel: cannot queue a dropped path of " +
           std::to_string(tooLong.size()) + " bytes ('/" + std::string(46, 'x') +
           "...'): a path has at most 4095\n"},
      {"two too long, and items that name no file",
       true,
       {tooLong, "/" + std::string(5000, 'y')},
       {"a.wav", "b.wav", "c.wav"},
       "Tamsurel: ignored 3 items of a drop, 'a.wav' the first: they are not the URIs of files on this "
       "computer\n"
       "Tamsurel: cannot queue 2 dropped paths of 4096 bytes or more, the first of " +
           std::to_string(tooLong.size()) + " bytes ('/" + std::string(46, 'x') +
           "...'): a path has at most 4095\n"},
      {"the queue fills",
       true,
       filling,
       {},
       "Tamsurel: cannot queue 2 dropped files, '/p/\\x1B[2Jone too many' and the 1 after it: 1000 files are "
       "waiting already\n"},
      {"one more on the full queue",
       true,
       {"/late.wav"},
       {},
       "Tamsurel: cannot queue the dropped file '/late.wav': 1000 files are waiting already\n"},
      {"drops off", false, {"/off.wav", tooLong}, {"off"}, ""},
  };
  for (const auto& burst : bursts) {
    SCOPED_TRACE(burst.Name);
    SetAcceptDroppedFiles(burst.Accepting);
    CapturedOutput err;
    StartCapturingOutput(&err, 2);
    for (const std::string& path : burst.Paths) OfferDroppedPath(path.c_str());
    for (const std::string& item : burst.NotFiles) NoteDroppedItemNotAFile(item.c_str());
    ReportRefusedDrops();
    EXPECT_EQ(FinishCapturingOutput(&err), burst.Said);
  }
  EXPECT_EQ(GetDroppedFileCount(), MEDIA_DROP_QUEUE_CAPACITY);
  EXPECT_EQ(TakePath(), "/a.wav");
  EXPECT_EQ(TakePath(), "/b.wav");
  EXPECT_EQ(TakePath(), "/c.wav");
  EXPECT_EQ(TakePath(), "/p/3");
  ClearDropQueue();
  SetAcceptDroppedFiles(0);  // as a fresh program has it
}
