// Times as text: m:ss.mmm as every time is shown, and [[h:]m:]s[.fraction] as a user or a tag
// writes one, read exactly or refused whole.
#include "base/time_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(TimeText, MillisecondsAreWrittenAsMinutesSecondsAndMilliseconds) {
  struct Case {
    int64_t Ms;
    const char* Text;
  };
  // 62003 is 1 * 60000 + 2 * 1000 + 3. Minutes never carry into hours, so 3600000 reads 60:00.000,
  // and a negative time has one sign in front of the whole text.
  const Case cases[] = {
      {0, "0:00.000"},        {62003, "1:02.003"},  {59999, "0:59.999"},
      {3600000, "60:00.000"}, {-1500, "-0:01.500"}, {6000000000, "100000:00.000"},
  };
  for (const Case& c : cases) {
    // The longest text here, 100000:00.000, takes 13 characters and its terminator.
    char text[32];
    FormatLoopTime(c.Ms, text, sizeof text);
    EXPECT_STREQ(text, c.Text) << c.Ms;
  }
  TimeParts parts = SplitTimeMs(62003);
  EXPECT_EQ(parts.Minutes, 1);
  EXPECT_EQ(parts.Seconds, 2);
  EXPECT_EQ(parts.Milliseconds, 3);
}

TEST(TimeText, TextIsReadToTheNanosecondOrRefusedWhole) {
  struct Case {
    const char* Text;
    bool Read;
    int64_t Seconds;
    int64_t Nanoseconds;
  };
  // Fraction digits count from the point: .5 is 500000000 ns and .000022675 is 22675 ns. A tenth
  // fraction digit is still accepted, whereas a tenth digit in a whole field refuses the text. The
  // largest hours row exceeds 32 bits in seconds, so it is widened before multiplying.
  const Case cases[] = {
      {"12", true, 12, 0},
      {"1:02.5", true, 62, 500000000},
      {"00:00:01.000", true, 1, 0},
      {"2:03:04.000022675", true, 2 * 3600 + 3 * 60 + 4, 22675},
      {"0:75", true, 75, 0},  // no field is bounded by the next
      {"0.1234567891", true, 0, 123456789},
      {"999999999:00:00", true, static_cast<int64_t>(999999999) * 3600, 0},
      {"1234567890", false, 0, 0},  // ten digits
      {"1:2:3:4", false, 0, 0},
      {"", false, 0, 0},
      {"1:", false, 0, 0},
      {":5", false, 0, 0},
      {"5.", false, 0, 0},
      {".5", false, 0, 0},
      {"1e3", false, 0, 0},
      {" 5", false, 0, 0},
      {"+5", false, 0, 0},
      {"5 ", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    TimeText time;
    ASSERT_EQ(ParseTimeText(c.Text, c.Text + strlen(c.Text), &time), c.Read);
    // A refused row ends here: its zeros are placeholders that are not compared, and time was
    // never initialized by the test.
    if (!c.Read) continue;
    EXPECT_EQ(GetTimeTextSeconds(&time), c.Seconds);
    EXPECT_EQ(time.Nanoseconds, c.Nanoseconds);
  }
}

TEST(TimeText, OnlyTheTextBeforeItsStopIsRead) {
  const char* times = "0:05-0:07";
  TimeText time;
  // The stop pointer is exclusive: it points at the dash, so just 0:05 is read. With the stop at
  // the string's end, the dash falls inside the text and the whole is refused.
  ASSERT_TRUE(ParseTimeText(times, strchr(times, '-'), &time));
  EXPECT_EQ(GetTimeTextSeconds(&time), 5);
  EXPECT_FALSE(ParseTimeText(times, times + strlen(times), &time));
}

}  // namespace
