// The verdict a pair had before one of its records changed: what the
// outputs show beside a pair that is back in the review, so the reviewer
// sees what was decided and what is new.
#ifndef BBS_DUPREVIEW_EARLIER_VERDICT_H_
#define BBS_DUPREVIEW_EARLIER_VERDICT_H_

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dupreview/field_prints.h"
#include "dupreview/verdict_file.h"

namespace bbs {

struct EarlierVerdict {
  uint32_t new_record = 0, old_record = 0;  // tonight's numbers
  Verdict verdict = Verdict::kSame;
  uint32_t date = 0;  // YYYYMMDD
  // ChangedFields (field_prints.h); none where the verdict file did not
  // keep the fields' prints (a verdict of the older layout).
  std::optional<uint32_t> changed_fields;

  std::string DateText() const;  // YYYY-MM-DD
  // "street of the new record", or "not recorded" without the prints.
  std::string ChangedText() const;
  // "same (2026-12-24); changed since: street of the new record"
  std::string Words() const;
};

// The earlier verdicts of a night, by pair.
class EarlierVerdicts {
 public:
  EarlierVerdicts() = default;
  explicit EarlierVerdicts(std::vector<EarlierVerdict> verdicts);
  // The pair's, or nullptr.
  const EarlierVerdict* Of(long n, long m) const;
  size_t size() const { return verdicts_.size(); }

 private:
  std::vector<EarlierVerdict> verdicts_;  // by new record, then old
};

}  // namespace bbs

#endif  // BBS_DUPREVIEW_EARLIER_VERDICT_H_
