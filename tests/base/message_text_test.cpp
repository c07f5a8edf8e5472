// Names written into one-line messages: nothing in them ends the line or reaches the terminal
// as a control, C0 or C1, whether as a character or as a byte of no character, and every
// escape reads back as one thing only.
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
      {"the last C1 control, and the first character after them stands", "\xc2\x9f\xc2\xa0\xc3\xa9",
       "\\xC2\\x9F\xc2\xa0\xc3\xa9"},
      {"a lone CSI byte",
       "a\x9b"
       "31m",
       "a\\x9B31m"},
      {"a lone continuation byte of the C1 range and past it", "\x80\xbf", "\\x80\\xBF"},
      {"a lead byte cut short by the end", "a\xc3", "a\\xC3"},
      {"a lead byte before a CSI byte: neither makes a character", "\xe2\x9b", "\\xE2\\x9B"},
      {"a three-byte character cut short before ESC", "\xe3\x83\x1b[2J", "\\xE3\\x83\\x1B[2J"},
      {"an overlong slash and an overlong CSI", "\xc0\xaf\xc1\x9b", "\\xC0\\xAF\\xC1\\x9B"},
      {"an overlong three-byte form", "\xe0\x82\x9b", "\\xE0\\x82\\x9B"},
      {"a surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
      {"past U+10FFFF, and bytes no character begins with", "\xf4\x90\x80\x80\xf5\xff",
       "\\xF4\\x90\\x80\\x80\\xF5\\xFF"},
      {"the highest characters of three and four bytes stand", "\xef\xbf\xbd\xf4\x8f\xbf\xbf\xf0\x9f\x8e\xb5",
       "\xef\xbf\xbd\xf4\x8f\xbf\xbf\xf0\x9f\x8e\xb5"},
      {"the backslash", "a\\nb", "a\\\\nb"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeControlCharacters(c.Text), c.Escaped) << c.Name;
}

// A name in JSON: the string a JSON reader gets back is the name wherever the name is text, and
// no byte of it reaches a terminal as a control.
TEST(MessageText, JsonStringsHoldEveryCharacterAndNoControl) {
  const struct {
    const char* Text;
    const char* Quoted;
  } cases[] = {
      {"take \"3\"\\b.wav", "\"take \\\"3\\\"\\\\b.wav\""},
      {"ループ.wav", "\"ループ.wav\""},
      {"a\nb\x1b[2J\x7f", "\"a\\nb\\u001b[2J\\u007f\""},
      {"\xc2\x9b"
       "31m",
       "\"\\u009b31m\""},
      {"\xc2\xa0", "\"\xc2\xa0\""},  // U+00A0 is the first character past the C1 controls
      // A lone 0x9B is CSI to an 8-bit terminal, and no character JSON could hold.
      {"a\x9b"
       "b\xe3\x83",
       "\"a\\ufffdb\\ufffd\\ufffd\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(QuoteJsonText(c.Text), c.Quoted);
  }
}
