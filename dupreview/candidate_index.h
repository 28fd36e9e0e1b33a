// The new records' candidate keys (blocking_keys.h), indexed so that each
// old record finds the new records it shares a key with.
//
// Each key value is held once, with the new records that yield it in
// ascending order and how many old records hold it. A value held by more
// old records than the cap is skipped: it makes no candidate (a birthday
// of 01/01/70 or a street prefix "1 M" would otherwise pair nearly
// everyone), so no value can make a run quadratic.
#ifndef BBS_DUPREVIEW_CANDIDATE_INDEX_H_
#define BBS_DUPREVIEW_CANDIDATE_INDEX_H_

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace bbs {

class CandidateIndex {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  // One key of one new record.
  struct Entry {
    uint64_t value;
    uint32_t record;
    bool operator<(const Entry& other) const {
      return value != other.value ? value < other.value : record < other.record;
    }
  };

  // From the entries of every new record (in any order; sorted here).
  // With `drop_single`, a value held by one record alone is left out (a
  // file paired with itself: such a value pairs nothing).
  void Build(std::vector<Entry> entries, bool drop_single, int threads);

  // The same in parts, for entries too many to hold at once: each Add
  // brings every entry of values none added before held (one part of
  // them, PartOf), then Seal makes the index searchable.
  void Add(std::vector<Entry> entries, bool drop_single, int threads);
  void Seal();
  // Room for this many entries in all, before the first Add.
  void Reserve(size_t entries, bool drop_single);

  // The part (0 to parts - 1) of the values a value belongs to, when the
  // values are cut into `parts` for Add: by a hash of the value, so that
  // each part holds a like share of every kind of key (a value's kind is
  // in its top bits) and the first parts tell what the whole will take.
  static size_t PartOf(uint64_t value, size_t parts) {
    uint64_t hash = value * 0xD6E8FEB86659FD93ULL;
    hash ^= hash >> 32;
    return size_t((unsigned __int128)(hash * 0xD6E8FEB86659FD93ULL) * parts >>
                  64);
  }

  // The value's number, or kNone.
  uint32_t Find(uint64_t value) const {
    if (slots_.empty()) return kNone;
    for (size_t slot = Slot(value);;) {
      uint32_t id = slots_[slot];
      if (id == kNone || values_[id] == value) return id;
      if (++slot == slots_.size()) slot = 0;
    }
  }
  size_t values() const { return values_.size(); }
  uint64_t value(uint32_t id) const { return values_[id]; }
  std::span<const uint32_t> Records(uint32_t id) const {
    return std::span(records_).subspan(starts_[id],
                                       starts_[id + 1] - starts_[id]);
  }

  // How many old records hold each value: counted (from any thread) by
  // CountOld, or set to the new records' own count for a file paired with
  // itself.
  void CountOld(uint32_t id) {
    old_counts_[id].fetch_add(1, std::memory_order_relaxed);
  }
  void CountOldAsNew();
  uint32_t old_count(uint32_t id) const {
    if (old_counts_ == nullptr) return starts_[id + 1] - starts_[id];
    return old_counts_[id].load(std::memory_order_relaxed);
  }

  // Marks every value held by more old records than its cap as skipped:
  // caps[k] for the values whose top four bits are k.
  void Cap(const std::array<long, 16>& caps);
  bool capped(uint32_t id) const { return capped_[id] != 0; }

  // The bytes held (of what is filled: room reserved and never filled is
  // never touched, and takes no memory).
  size_t bytes() const;
  // The bytes Seal adds to an index of `values` values.
  static size_t SealBytes(size_t values);

 private:
  // The value's first slot: its hash scaled to the table's size.
  size_t Slot(uint64_t value) const {
    uint64_t hash = value * 0x9E3779B97F4A7C15ULL;
    return size_t((unsigned __int128)(hash ^ (hash >> 29)) * slots_.size() >>
                  64);
  }

  std::vector<uint64_t> values_;
  std::vector<uint32_t> starts_;
  std::vector<uint32_t> records_;
  std::vector<uint32_t> slots_;
  std::unique_ptr<std::atomic<uint32_t>[]> old_counts_;
  std::vector<uint8_t> capped_;
};

}  // namespace bbs

#endif  // BBS_DUPREVIEW_CANDIDATE_INDEX_H_
