/*
 * Puts a pair's earlier verdict into words and finds it by record numbers. One ordering, new
 * record then old, both sorts the list at construction and steers the binary search, so the two
 * must stay in step.
 */
#include "dupreview/earlier_verdict.h"

#include <cstdio>
#include <tuple>

namespace bbs {
namespace {

bool Before(const EarlierVerdict& a, const EarlierVerdict& b) {
  return std::tie(a.new_record, a.old_record) <
         std::tie(b.new_record, b.old_record);
}

}  // namespace

std::string EarlierVerdict::DateText() const {
  char text[16];
  // 20261224 gives 2026, 12 and 24; the remainders also cap each part's width, so the ten
  // characters always fit.
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", date / 10000 % 10000,
                date / 100 % 100, date % 100);
  return text;
}

std::string EarlierVerdict::ChangedText() const {
  if (!changed_fields) return "not recorded";
  std::string text = ChangedFieldsText(*changed_fields);
  // The fingerprint moved while every field's print stayed: bytes the
  // prints do not tell apart.
  return text.empty() ? "a compared field" : text;
}

std::string EarlierVerdict::Words() const {
  return std::string(VerdictName(verdict)) + " (" + DateText() +
         "); changed since: " + ChangedText();
}

EarlierVerdicts::EarlierVerdicts(std::vector<EarlierVerdict> verdicts)
    : verdicts_(std::move(verdicts)) {
  std::sort(verdicts_.begin(), verdicts_.end(), Before);
}

// The pointer leads into this object's own list and must not outlive it.
const EarlierVerdict* EarlierVerdicts::Of(long n, long m) const {
  EarlierVerdict key;
  key.new_record = uint32_t(n);
  key.old_record = uint32_t(m);
  auto it = std::lower_bound(verdicts_.begin(), verdicts_.end(), key, Before);
  // An absent pair lands on its successor or the end, hence both checks.
  if (it == verdicts_.end() || it->new_record != key.new_record ||
      it->old_record != key.old_record) {
    return nullptr;
  }
  return &*it;
}

}  // namespace bbs
