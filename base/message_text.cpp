// Escaping names and writing amounts of memory for one-line messages.
#include "base/message_text.h"

#include <cstdarg>
#include <cstdio>

// Bytes of the well-formed UTF-8 character at `at`, or 0 where none begins: a stray
// continuation byte, an overlong form, a surrogate, a code point past U+10FFFF or a sequence
// cut short.
static int MeasureUtf8Character(const unsigned char* at) {
  unsigned char lead = at[0];
  int length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the byte after the lead
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  else return 0;
  if (lead == 0xE0) low = 0xA0;
  if (lead == 0xED) high = 0x9F;
  if (lead == 0xF0) low = 0x90;
  if (lead == 0xF4) high = 0x8F;
  if (at[1] < low || at[1] > high) return 0;
  for (int i = 2; i < length; ++i)
    if ((at[i] & 0xC0) != 0x80) return 0;
  return length;
}

static void AppendHexEscapes(std::string* escaped, const unsigned char* bytes, int count) {
  for (int i = 0; i < count; ++i) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", bytes[i]);
    *escaped += hex;
  }
}

std::string EscapeControlCharacters(const char* text) {
  std::string escaped;
  const unsigned char* at = reinterpret_cast<const unsigned char*>(text);
  while (*at != '\0') {
    int length = MeasureUtf8Character(at);
    // U+0080 to U+009F are the C1 controls, which a terminal obeys as it does C0 ones.
    bool control = length == 1 ? *at < 0x20 || *at == 0x7F : length == 2 && at[0] == 0xC2 && at[1] <= 0x9F;
    if (*at == '\\') {
      escaped += "\\\\";
    } else if (*at == '\n') {
      escaped += "\\n";
    } else if (*at == '\r') {
      escaped += "\\r";
    } else if (*at == '\t') {
      escaped += "\\t";
    } else if (length == 0) {
      // A byte of no character: an 8-bit terminal takes 0x80 to 0x9F alone as a C1 control.
      AppendHexEscapes(&escaped, at, 1);
      length = 1;
    } else if (control) {
      AppendHexEscapes(&escaped, at, length);
    } else {
      escaped.append(reinterpret_cast<const char*>(at), static_cast<size_t>(length));
    }
    at += length;
  }
  return escaped;
}

std::string QuoteJsonText(const char* text) {
  std::string quoted = "\"";
  const unsigned char* at = reinterpret_cast<const unsigned char*>(text);
  while (*at != '\0') {
    int length = MeasureUtf8Character(at);
    if (*at == '"' || *at == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(*at);
    } else if (*at == '\n') {
      quoted += "\\n";
    } else if (length == 0) {
      // JSON holds characters only: a byte of none stands as the replacement character.
      quoted += "\\ufffd";
      length = 1;
    } else if (*at < 0x20 || *at == 0x7F || (length == 2 && at[0] == 0xC2 && at[1] <= 0x9F)) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", length == 1 ? *at : at[1]);
      quoted += escape;
    } else {
      quoted.append(reinterpret_cast<const char*>(at), static_cast<size_t>(length));
    }
    at += length;
  }
  return quoted + "\"";
}

void AppendFormat(std::string* out, const char* format, ...) {
  va_list arguments, again;
  va_start(arguments, format);
  va_copy(again, arguments);
  int length = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  if (length > 0) {
    size_t at = out->size();
    out->resize(at + static_cast<size_t>(length) + 1);
    std::vsnprintf(out->data() + at, static_cast<size_t>(length) + 1, format, again);
    out->resize(at + static_cast<size_t>(length));
  }
  va_end(again);
}

std::string FormatMemorySize(int64_t bytes) {
  char text[32];
  if (bytes < (static_cast<int64_t>(1) << 30))
    snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / static_cast<double>(1 << 20));
  else
    snprintf(text, sizeof text, "%.1f GiB",
             static_cast<double>(bytes) / static_cast<double>(static_cast<int64_t>(1) << 30));
  return text;
}
