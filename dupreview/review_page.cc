/*
 * Joins the fixed first half of the page, the escaped data and the fixed second half, in that
 * order, without parsing the JSON.
 */
#include "dupreview/review_page.h"

#include "dupreview/review_page_text.h"

namespace bbs {

std::string JsonForScript(std::string_view json) {
  std::string out;
  // The spare sixteenth leaves room for a few escapes, each six bytes long; more of them only make
  // the string grow again.
  out.reserve(json.size() + json.size() / 16);
  for (size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else if (c == '\xE2' && i + 2 < json.size() && json[i + 1] == '\x80' &&
               (json[i + 2] == '\xA8' || json[i + 2] == '\xA9')) {
      // U+2028 and U+2029 in UTF-8.
      out += json[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      // With the loop's own step this passes all three bytes.
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::string ReviewPage(std::string_view data_json) {
  std::string page;
  const std::string data = JsonForScript(data_json);
  page.reserve(kReviewPageBefore.size() + data.size() +
               kReviewPageAfter.size());
  page += kReviewPageBefore;
  page += data;
  page += kReviewPageAfter;
  return page;
}

}  // namespace bbs
