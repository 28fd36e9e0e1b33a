// The review page's text, built from dupreview/page/ by embed_page.cmake:
// the page before and after the place of its data, and the CSP hashes of
// its inline script and style (for the tests).
#ifndef BBS_DUPREVIEW_REVIEW_PAGE_TEXT_H_
#define BBS_DUPREVIEW_REVIEW_PAGE_TEXT_H_

#include <string_view>

namespace bbs {

extern const std::string_view kReviewPageBefore;
extern const std::string_view kReviewPageAfter;
extern const std::string_view kReviewPageScriptHash;
extern const std::string_view kReviewPageStyleHash;

}  // namespace bbs

#endif  // BBS_DUPREVIEW_REVIEW_PAGE_TEXT_H_
