/*
 * Checks the code page 437 conversions over all 256 byte values: against iconv as an outside
 * reference, as a round trip from byte to glyph and back, and for control characters in the shown
 * text. UTF-8 decoding is checked against a table of good and bad sequences.
 */
#include "common/code_page_437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace bbs {
namespace {

// The C library's own table of code page 437 agrees with ours on every
// printable byte.
TEST(CodePage437Test, PrintableBytesAgreeWithTheCLibrary) {
  iconv_t cd = iconv_open("UTF-8", "IBM437");
  // A C library without this converter skips the test instead of failing it.
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no IBM437";
  for (int b = 0; b < 256; ++b) {
    if (!Cp437Printable(static_cast<unsigned char>(b))) continue;
    char in = static_cast<char>(b);
    char out[8] = {};
    char* in_at = &in;
    char* out_at = out;
    // iconv moves both pointers and lowers both counts, so they are set up afresh for each byte;
    // afterwards out_at marks the end of what was written.
    size_t in_left = 1, out_left = sizeof out;
    ASSERT_NE(iconv(cd, &in_at, &in_left, &out_at, &out_left), size_t(-1)) << b;
    std::string ours;
    AppendUtf8(Cp437Glyph(static_cast<unsigned char>(b)), ours);
    EXPECT_EQ(std::string(out, out_at), ours) << "byte " << b;
  }
  iconv_close(cd);
}

TEST(CodePage437Test, EveryPrintableByteComesBackAndNoControlDoes) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    std::optional<unsigned char> back = Cp437ByteOf(Cp437Glyph(byte));
    if (Cp437Printable(byte)) {
      EXPECT_EQ(back, byte) << b;
    } else {
      // A control byte has a glyph, but the way back is closed: 0x1B shows as U+2190, and U+2190
      // gives no byte.
      EXPECT_EQ(back, std::nullopt) << b;
    }
  }
  EXPECT_EQ(Cp437ByteOf(U'\u00DC'), 0x9A);          // Ü
  EXPECT_EQ(Cp437ByteOf(U'\u20AC'), std::nullopt);  // the euro sign
}

TEST(CodePage437Test, ShownTextHoldsNoControlCharacter) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string shown = Cp437ToUtf8(all);
  // Unsigned, since a UTF-8 byte from 0x80 up would be negative in a signed char and pass for a
  // control character.
  for (unsigned char c : shown) {
    EXPECT_FALSE(c < 0x20 || c == 0x7F) << int(c);
  }
  EXPECT_EQ(Cp437ToUtf8("J\x9ARGEN\x1B"), "J\u00DCRGEN\u2190");
}

TEST(CodePage437Test, DecodesUtf8AndRefusesWhatIsMalformed) {
  struct Case {
    std::string text;
    std::optional<char32_t> c;
    size_t bytes;
  };
  // The box-drawing case has an `x` after it to show that only the first character is taken: 3
  // bytes of 4.
  const Case cases[] = {
      {"A", U'A', 1},
      {"\xC3\x9C", U'\u00DC', 2},
      {"\xE2\x95\x94x", U'\u2554', 3},
      {"\xF0\x9F\x98\x80", U'\U0001F600', 4},
      {"", std::nullopt, 0},
      {"\xC3", std::nullopt, 0},              // cut short
      {"\x9C", std::nullopt, 0},              // a continuation byte first
      {"\xC0\x80", std::nullopt, 0},          // overlong
      {"\xED\xA0\x80", std::nullopt, 0},      // a surrogate
      {"\xF4\x90\x80\x80", std::nullopt, 0},  // beyond U+10FFFF
  };
  for (const Case& c : cases) {
    std::optional<Utf8Char> got = DecodeUtf8(c.text);
    ASSERT_EQ(got.has_value(), c.c.has_value()) << c.text;
    if (got) {
      EXPECT_EQ(got->c, *c.c);
      EXPECT_EQ(got->bytes, c.bytes);
    }
  }
}

}  // namespace
}  // namespace bbs
