// dupreview.html: the review page. One self-contained file (its CSS,
// JavaScript and SVG inline, nothing fetched, it works opened from disk)
// that shows the night's best pairs, opens a pair field by field with a
// waterfall of its weights, and keeps the reviewer's verdicts in the
// browser until "Save decisions" downloads them as dupreview.dec lines for
// `dupreview decide --from FILE`.
//
// The page's code lives in dupreview/page/ (review.html, review.css,
// review.js) and is built into the program. Its Content-Security-Policy
// allows nothing from outside and no inline code but its own script and
// style, named by their SHA-256 hashes computed when the program is built
// (the code is the same in every page, so a hash names it exactly and no
// random nonce is needed), and turns on Trusted Types with no policy, so
// that no string can become markup. The page never puts board data into
// markup: it builds every element and sets board text as textContent.
#ifndef BBS_DUPREVIEW_REVIEW_PAGE_H_
#define BBS_DUPREVIEW_REVIEW_PAGE_H_

#include <string>
#include <string_view>

namespace bbs {

// The whole dupreview.html for the page data `data_json`: UTF-8 JSON,
// {"version": 1, "board", "run", "pairing", "date", "threshold",
// "threshold_score", "head", "capped", "histogram", "fields",
// "field_labels", "pairs"}, as the run writes it. The JSON goes into the
// page as it is, but for the characters that could end or confuse the
// script element holding it (see JsonForScript); the page reads it with
// JSON.parse and says so on the page when it cannot.
std::string ReviewPage(std::string_view data_json);

// `json` with every '<', '>' and '&' and the line and paragraph separators
// U+2028 and U+2029 written as \uXXXX escapes. JSON text holds them only
// inside strings, where the escape means the same character, so the result
// parses to the same value; and no text of the board, "</script>" or
// "<!--" included, can close or alter the element the JSON sits in.
std::string JsonForScript(std::string_view json);

}  // namespace bbs

#endif  // BBS_DUPREVIEW_REVIEW_PAGE_H_
