/*
 * Checks the escaping by itself on small inputs, then the assembled page as text, by searching it
 * for exact substrings. The page tests compare against the constants the page is built from, so a
 * change to its wording or style needs no edit here, while a change to its policy or to the tag
 * holding the data does.
 */
#include "dupreview/review_page.h"

#include <gtest/gtest.h>

#include <string>

#include "dupreview/review_page_text.h"

namespace bbs {
namespace {

// Moves on one character after each match, so overlapping matches count too: "aa" is found twice
// in "aaa".
size_t Count(const std::string& text, std::string_view part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

TEST(JsonForScriptTest, EscapesWhatCouldEndOrAlterTheScriptElement) {
  struct Case {
    std::string_view json;
    std::string_view expected;
  };
  const Case cases[] = {
      {R"({"a":"</script>"})", R"({"a":"\u003c/script\u003e"})"},
      {R"(["<!--","-->"])", R"(["\u003c!--","--\u003e"])"},
      {R"(["Tom & Jerry"])", R"(["Tom \u0026 Jerry"])"},
      {"[\"a\xE2\x80\xA8"
       "b\xE2\x80\xA9\"]",
       R"(["a\u2028b\u2029"])"},
      // Other characters, however near in UTF-8, pass as they are.
      {"[\"\xE2\x80\xA7\xE2\x98\xBA\xC3\x87\"]",
       "[\"\xE2\x80\xA7\xE2\x98\xBA\xC3\x87\"]"},
      // A cut sequence at the end is left alone, not read past.
      {"[\"\xE2\x80", "[\"\xE2\x80"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JsonForScript(c.json), c.expected) << c.json;
  }
}

TEST(ReviewPageTest, HoldsTheDataOnceBetweenTheFixedHalves) {
  const std::string page = ReviewPage(R"({"version":1})");
  EXPECT_EQ(page, std::string(kReviewPageBefore) + R"({"version":1})" +
                      std::string(kReviewPageAfter));
  EXPECT_EQ(Count(page, R"(<script type="application/json" id="page-data">)"
                        R"({"version":1}</script>)"),
            1u);
}

TEST(ReviewPageTest, HostileDataAddsNoElementAndNothingFetched) {
  const std::string plain = ReviewPage("{}");
  const std::string hostile = ReviewPage(
      R"({"n":"</script><script>alert(1)</script>","m":"\"><img src=x )"
      R"(onerror=alert(1)>","o":"<!--<script>"})");
  // The page has angle brackets of its own, so the count for empty data is the baseline; a single
  // unescaped bracket from the data would raise it.
  EXPECT_EQ(Count(hostile, "<"), Count(plain, "<"));
  EXPECT_EQ(Count(hostile, ">"), Count(plain, ">"));
  // Nothing in the page itself loads anything.
  for (std::string_view outside : {"src=", "href=", "url(", "@import"}) {
    // Searched in the plain page, since the other one still holds src= inside its data.
    EXPECT_EQ(Count(plain, outside), 0u) << outside;
  }
}

TEST(ReviewPageTest, PolicyAllowsOnlyThePagesOwnScriptAndStyle) {
  const std::string page = ReviewPage("{}");
  const std::string policy =
      "default-src 'none'; script-src '" + std::string(kReviewPageScriptHash) +
      "'; style-src '" + std::string(kReviewPageStyleHash) +
      "'; base-uri 'none'; form-action 'none'; require-trusted-types-for "
      "'script'; trusted-types 'none'";
  EXPECT_EQ(Count(page,
                  "<meta http-equiv=\"Content-Security-Policy\" "
                  "content=\"" +
                      policy + "\">"),
            1u);
  // SHA-256 in base64: 43 characters and one '='.
  for (std::string_view hash : {kReviewPageScriptHash, kReviewPageStyleHash}) {
    // The 7 is the length of the prefix sha256- that a policy puts before the digest.
    EXPECT_EQ(hash.size(), 7u + 44u) << hash;
    EXPECT_EQ(hash.back(), '=') << hash;
  }
  // The element holding the data has attributes, so this exact tag matches only the page's code.
  EXPECT_EQ(Count(page, "<script>"), 1u);
  EXPECT_EQ(Count(page, "<style>"), 1u);
}

}  // namespace
}  // namespace bbs
