// A key value the cap skipped (more old records hold it than the cap
// allows), as the head of the outputs names it.
#ifndef BBS_DUPREVIEW_CAPPED_VALUE_H_
#define BBS_DUPREVIEW_CAPPED_VALUE_H_

#include <string>

#include "dupreview/blocking_keys.h"

namespace bbs {

struct CappedValue {
  KeyKind kind;
  std::string text;  // code page 437
  long records;      // old records holding it
};

}  // namespace bbs

#endif  // BBS_DUPREVIEW_CAPPED_VALUE_H_
