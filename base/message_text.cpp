// Escaping names and writing amounts of memory for one-line messages.
#include "base/message_text.h"

#include <cstdio>

std::string EscapeControlCharacters(const char* text) {
  std::string escaped;
  for (const unsigned char* at = reinterpret_cast<const unsigned char*>(text); *at != '\0'; ++at) {
    unsigned char byte = *at;
    // C1 controls come as U+0080 to U+009F, two bytes in UTF-8; a terminal obeys them too.
    bool c1 = byte == 0xC2 && at[1] >= 0x80 && at[1] <= 0x9F;
    if (byte == '\\') {
      escaped += "\\\\";
    } else if (byte == '\n') {
      escaped += "\\n";
    } else if (byte == '\r') {
      escaped += "\\r";
    } else if (byte == '\t') {
      escaped += "\\t";
    } else if (byte < 0x20 || byte == 0x7F || c1) {
      char hex[16];
      if (c1) std::snprintf(hex, sizeof hex, "\\x%02X\\x%02X", byte, *++at);
      else std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      escaped += hex;
    } else {
      escaped += static_cast<char>(byte);
    }
  }
  return escaped;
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
