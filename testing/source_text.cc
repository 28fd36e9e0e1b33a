/*
 * Turns a readable source into bytes in one pass from left to right. DecodeBytes deals with line
 * ends and joined lines itself and hands every other backslash to Escape, which moves the shared
 * index past what it used. A malformed escape throws SourceError, so the caller gets no partial
 * result.
 */
#include "testing/source_text.h"

namespace bbs {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes the escape that starts after the backslash at text[i]; advances i
// past it.
char Escape(std::string_view text, size_t& i) {
  if (i >= text.size()) throw SourceError("backslash at the end");
  char c = text[i++];
  switch (c) {
    case '0':
      return '\0';
    case 'r':
      return '\r';
    case 'n':
      return '\n';
    case 't':
      return '\t';
    case 'z':
      return '\x1a';
    case 's':
      return ' ';
    case '\\':
    case '"':
      return c;
    case 'x': {
      int hi = i < text.size() ? HexValue(text[i]) : -1;
      // Each digit is bounds-checked before it is read, so a source ending in \x4 throws. For \x9A
      // the result is 9 * 16 + 10 = 154.
      int lo = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
      if (hi < 0 || lo < 0) throw SourceError("bad \\x escape");
      i += 2;
      return char(hi * 16 + lo);
    }
    default:
      throw SourceError(std::string("unknown escape \\") + c);
  }
}

}  // namespace

std::string DecodeBytes(std::string_view source) {
  std::string out;
  for (size_t i = 0; i < source.size();) {
    char c = source[i++];
    if (c == '\n') {
      out += "\r\n";
    } else if (c == '\\' && i < source.size() && source[i] == '\n') {
      ++i;  // joined to the next line
    } else if (c == '\\') {
      out += Escape(source, i);
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace bbs
