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
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <vector>

namespace bbs {

// The new records that yield one value, in ascending order: three bytes a
// record (a fourth only once a record number needs it), read as numbers.
class RecordList {
 public:
  class Iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = uint32_t;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = uint32_t;

    Iterator() = default;
    Iterator(const RecordList* list, size_t at) : list_(list), at_(at) {}
    uint32_t operator*() const { return (*list_)[at_]; }
    uint32_t operator[](difference_type n) const {
      return (*list_)[size_t(difference_type(at_) + n)];
    }
    Iterator& operator++() { return ++at_, *this; }
    Iterator operator++(int) { return {list_, at_++}; }
    Iterator& operator--() { return --at_, *this; }
    Iterator operator--(int) { return {list_, at_--}; }
    Iterator& operator+=(difference_type n) {
      at_ = size_t(difference_type(at_) + n);
      return *this;
    }
    Iterator& operator-=(difference_type n) { return *this += -n; }
    Iterator operator+(difference_type n) const { return Iterator(*this) += n; }
    friend Iterator operator+(difference_type n, Iterator it) {
      return it += n;
    }
    Iterator operator-(difference_type n) const { return Iterator(*this) -= n; }
    difference_type operator-(const Iterator& other) const {
      return difference_type(at_) - difference_type(other.at_);
    }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }
    auto operator<=>(const Iterator& other) const { return at_ <=> other.at_; }

   private:
    const RecordList* list_ = nullptr;
    size_t at_ = 0;
  };

  RecordList() = default;
  RecordList(const uint16_t* low, const uint8_t* high, const uint8_t* top,
             size_t size)
      : low_(low), high_(high), top_(top), size_(size) {}

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  uint32_t operator[](size_t i) const {
    return uint32_t(low_[i]) | uint32_t(high_[i]) << 16 |
           (top_ == nullptr ? 0 : uint32_t(top_[i]) << 24);
  }
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, size_}; }
  // The records from the `from`th on.
  RecordList From(size_t from) const {
    return RecordList(low_ + from, high_ + from,
                      top_ == nullptr ? nullptr : top_ + from, size_ - from);
  }

 private:
  const uint16_t* low_ = nullptr;
  const uint8_t* high_ = nullptr;
  const uint8_t* top_ = nullptr;
  size_t size_ = 0;
};

class CandidateIndex {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  // One key of one new record: 12 bytes, not padded to 16, for the lists
  // of keys a part of the index is sorted from are its largest memory.
  struct [[gnu::packed, gnu::aligned(4)]] Entry {
    uint64_t value;
    uint32_t record;
    bool operator<(const Entry& other) const {
      return value != other.value ? value < other.value : record < other.record;
    }
  };
  static_assert(sizeof(Entry) == 12);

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
  RecordList Records(uint32_t id) const {
    const size_t from = starts_[id];
    return RecordList(low_.data() + from, high_.data() + from,
                      top_.empty() ? nullptr : top_.data() + from,
                      starts_[id + 1] - from);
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
  bool capped(uint32_t id) const { return capped_[id]; }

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

  // Puts a record at the end of the records' lists.
  void PushRecord(uint32_t record);

  std::vector<uint64_t> values_;
  std::vector<uint32_t> starts_;
  // The records' lists, each record's number cut in three: its low 16
  // bits, the next 8, and the top 8 (none until a record needs them).
  std::vector<uint16_t> low_;
  std::vector<uint8_t> high_;
  std::vector<uint8_t> top_;
  std::vector<uint32_t> slots_;
  std::unique_ptr<std::atomic<uint32_t>[]> old_counts_;
  std::vector<bool> capped_;  // a bit a value
};

}  // namespace bbs

#endif  // BBS_DUPREVIEW_CANDIDATE_INDEX_H_
