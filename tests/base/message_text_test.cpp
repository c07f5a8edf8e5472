// Names written into one-line messages: nothing in them ends the line or reaches the terminal
// as a control, and every escape reads back as one thing only.
#include "base/message_text.h"

#include <gtest/gtest.h>

TEST(MessageText, ControlCharactersAreEscapedAndTheRestStands) {
  const struct {
    const char* Name;
    const char* Text;
    const char* Escaped;
  } cases[] = {
      {"plain", "/music/take 3.wav", "/music/take 3.wav"},
      {"UTF-8 stands", "ループ テスト.wav", "ループ テスト.wav"},
      {"newline and carriage return", "a\nb\rc", "a\\nb\\rc"},
      {"tab", "a\tb", "a\\tb"},
      {"an escape sequence", "\x1b[2J\x1b]0;title\x07", "\\x1B[2J\\x1B]0;title\\x07"},
      {"DEL and the first control", "\x7f\x01", "\\x7F\\x01"},
      {"a C1 control in UTF-8 (CSI)",
       "a\xc2\x9b"
       "31m",
       "a\\xC2\\x9B31m"},
      {"a Latin-1 letter after C1 stands", "\xc2\xa0\xc3\xa9", "\xc2\xa0\xc3\xa9"},
      {"the backslash", "a\\nb", "a\\\\nb"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeControlCharacters(c.Text), c.Escaped) << c.Name;
}
