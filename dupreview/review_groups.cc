/*
 * Gathers records linked by pairs into numbered groups. GroupPairs joins the pairs at or above the
 * threshold and those judged the same, numbers the sets in the order of the kept pairs, fills in
 * their records, then notes pairs judged different that ended up together. Records are known by
 * number alone, so a new and an old record with one number count as one.
 */
#include "dupreview/review_groups.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <unordered_map>

namespace bbs {
namespace {

class UnionFind {
 public:
  size_t Add(long record) {
    auto [it, added] = index_.try_emplace(record, parent_.size());
    if (added) {
      parent_.push_back(parent_.size());
      records_.push_back(record);
    }
    return it->second;
  }
  // Halves the path as it climbs, so later calls are shorter; this writes to parent_.
  size_t Root(size_t i) {
    while (parent_[i] != i) {
      parent_[i] = parent_[parent_[i]];
      i = parent_[i];
    }
    return i;
  }
  void Join(long a, long b) {
    size_t ra = Root(Add(a)), rb = Root(Add(b));
    // The lower index becomes the root, so parents never point upwards and Root ends.
    if (ra != rb) parent_[std::max(ra, rb)] = std::min(ra, rb);
  }
  bool Has(long record) const { return index_.count(record) != 0; }
  // Throws for a record never added; ask Has first.
  size_t IndexOf(long record) const { return index_.at(record); }
  size_t size() const { return parent_.size(); }
  long record(size_t i) const { return records_[i]; }

 private:
  std::unordered_map<long, size_t> index_;
  std::vector<size_t> parent_;
  std::vector<long> records_;
};

}  // namespace

// Needs each group's records sorted; 0 means no group.
int ReviewGroups::GroupOfRecord(long record) const {
  for (const ReviewGroup& group : groups) {
    if (std::binary_search(group.records.begin(), group.records.end(),
                           record)) {
      return group.number;
    }
  }
  return 0;
}

long ReviewGroups::contradictory() const {
  return long(std::count_if(
      groups.begin(), groups.end(),
      [](const ReviewGroup& group) { return !group.contradictions.empty(); }));
}

ReviewGroups GroupPairs(const std::vector<KeptPair>& kept,
                        const VerdictsTonight& verdicts,
                        int32_t threshold_score) {
  UnionFind sets;
  for (const KeptPair& pair : kept) {
    if (pair.score >= threshold_score) {
      sets.Join(pair.new_record, pair.old_record);
    }
  }
  for (auto [n, m] : verdicts.same()) sets.Join(n, m);

  ReviewGroups result;
  result.of_pair.assign(kept.size(), 0);
  std::unordered_map<size_t, int> number_of_root;
  for (size_t i = 0; i < kept.size(); ++i) {
    const KeptPair& pair = kept[i];
    // Stays 0 even if both its records are in a group.
    if (pair.score < threshold_score) continue;
    size_t root = sets.Root(sets.IndexOf(pair.new_record));
    // Kept pairs 5-3 and 9-5 share a root, so both get group 1.
    auto [it, added] =
        number_of_root.try_emplace(root, int(result.groups.size()) + 1);
    if (added) {
      result.groups.push_back({});
      result.groups.back().number = it->second;
    }
    result.of_pair[i] = it->second;
  }
  for (size_t i = 0; i < sets.size(); ++i) {
    auto it = number_of_root.find(sets.Root(i));
    // A set joined by verdicts alone has no number and is left out.
    if (it == number_of_root.end()) continue;
    result.groups[size_t(it->second - 1)].records.push_back(sets.record(i));
  }
  for (ReviewGroup& group : result.groups) {
    std::sort(group.records.begin(), group.records.end());
  }
  std::vector<std::pair<long, long>> different = verdicts.different();
  // Sorted, so contradictions are listed in a fixed order.
  std::sort(different.begin(), different.end());
  for (auto [n, m] : different) {
    if (!sets.Has(n) || !sets.Has(m)) continue;
    size_t root = sets.Root(sets.IndexOf(n));
    if (root != sets.Root(sets.IndexOf(m))) continue;
    auto it = number_of_root.find(root);
    if (it == number_of_root.end()) continue;
    result.groups[size_t(it->second - 1)].contradictions.push_back({n, m});
  }
  return result;
}

}  // namespace bbs
