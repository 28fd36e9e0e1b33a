// The board's character set. The record files and text files come from a
// DOS board and hold code page 437: ASCII in the low half, accented
// letters, box drawing and Greek in the high half, and, on screen, a glyph
// for each control byte (a smiling face for 1, an arrow for 26, ...).
//
// What the board stores is never changed; these conversions are for what a
// person reads (UTF-8 text, a web page) and for sheets edited in UTF-8.
#ifndef BBS_COMMON_CODE_PAGE_437_H_
#define BBS_COMMON_CODE_PAGE_437_H_

#include <optional>
#include <string>
#include <string_view>

namespace bbs {

// True for a byte that stands for a printable character: 0x20 to 0x7E and
// 0x80 to 0xFF (0xFF is the no-break space).
bool Cp437Printable(unsigned char byte);

// The character a DOS screen shows for `byte`. Control bytes 0x01 to 0x1F
// and 0x7F show their glyphs (U+263A, ..., U+2302); 0x00, blank on a DOS
// screen, shows as U+2400 SYMBOL FOR NULL so that it stays visible.
char32_t Cp437Glyph(unsigned char byte);

// The byte of code page 437 that holds the printable character `c`, or
// nothing when the code page has none (control glyphs included: they are
// a screen's way of showing a byte, not characters of the text).
std::optional<unsigned char> Cp437ByteOf(char32_t c);

// Appends the UTF-8 encoding of `c` to `out`.
void AppendUtf8(char32_t c, std::string& out);

// `bytes` as UTF-8, every byte its glyph: no byte of the result is a
// control character, so the text cannot drive a terminal.
std::string Cp437ToUtf8(std::string_view bytes);

// The first character of the UTF-8 text `text` and the bytes it takes, or
// nothing for a malformed or overlong sequence, a surrogate, or empty text.
struct Utf8Char {
  char32_t c;
  size_t bytes;
};
std::optional<Utf8Char> DecodeUtf8(std::string_view text);

}  // namespace bbs

#endif  // BBS_COMMON_CODE_PAGE_437_H_
