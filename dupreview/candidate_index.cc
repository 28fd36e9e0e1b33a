#include "dupreview/candidate_index.h"

#include <algorithm>

#include "dupreview/work_pool.h"

namespace bbs {
namespace {

// Sorts `entries` on `threads` threads: pieces sorted side by side, then
// merged pairwise. The result is the one order of Entry, whatever the
// threads.
void ParallelSort(std::vector<CandidateIndex::Entry>& entries, int threads) {
  constexpr size_t kLeastPiece = 1 << 16;
  size_t pieces = std::min<size_t>(size_t(std::max(threads, 1)),
                                   entries.size() / kLeastPiece + 1);
  if (pieces <= 1) {
    std::sort(entries.begin(), entries.end());
    return;
  }
  std::vector<size_t> bounds(pieces + 1);
  for (size_t i = 0; i <= pieces; ++i) bounds[i] = entries.size() * i / pieces;
  ForEachChunk(pieces, threads, [&](size_t piece, int) {
    std::sort(entries.begin() + long(bounds[piece]),
              entries.begin() + long(bounds[piece + 1]));
  });
  for (size_t width = 1; width < pieces; width *= 2) {
    size_t merges = (pieces + 2 * width - 1) / (2 * width);
    ForEachChunk(merges, threads, [&](size_t k, int) {
      size_t first = k * 2 * width;
      size_t middle = std::min(first + width, pieces);
      size_t last = std::min(first + 2 * width, pieces);
      if (middle >= last) return;
      std::inplace_merge(entries.begin() + long(bounds[first]),
                         entries.begin() + long(bounds[middle]),
                         entries.begin() + long(bounds[last]));
    });
  }
}

}  // namespace

void CandidateIndex::Build(std::vector<Entry> entries, bool drop_single,
                           int threads) {
  values_.clear();
  starts_.clear();
  low_.clear();
  high_.clear();
  top_.clear();
  Add(std::move(entries), drop_single, threads);
  Seal();
}

void CandidateIndex::Add(std::vector<Entry> entries, bool drop_single,
                         int threads) {
  ParallelSort(entries, threads);
  for (size_t i = 0; i < entries.size();) {
    size_t j = i + 1;
    while (j < entries.size() && entries[j].value == entries[i].value) ++j;
    if (!drop_single || j - i > 1) {
      values_.push_back(entries[i].value);
      starts_.push_back(uint32_t(low_.size()));
      for (size_t k = i; k < j; ++k) {
        // A record yields each value once, but stay safe with repeats.
        if (k > i && entries[k].record == entries[k - 1].record) continue;
        PushRecord(entries[k].record);
      }
    }
    i = j;
  }
}

void CandidateIndex::PushRecord(uint32_t record) {
  if (record >> 24 != 0 && top_.empty()) top_.resize(low_.size(), 0);
  low_.push_back(uint16_t(record));
  high_.push_back(uint8_t(record >> 16));
  if (!top_.empty()) top_.push_back(uint8_t(record >> 24));
}

void CandidateIndex::Reserve(size_t entries, bool drop_single) {
  // Each value kept holds one entry at least (two when single ones are
  // dropped). The room reserved and never filled is never touched: it
  // costs address space, not memory, and the index grows without copies.
  const size_t most_values = drop_single ? entries / 2 : entries;
  values_.reserve(most_values);
  starts_.reserve(most_values + 1);
  low_.reserve(entries);
  high_.reserve(entries);
}

void CandidateIndex::Seal() {
  starts_.push_back(uint32_t(low_.size()));
  // A table a third larger than the values keeps the probes short.
  size_t capacity = std::max<size_t>(16, values_.size() + values_.size() / 3);
  slots_.assign(capacity, kNone);
  for (uint32_t id = 0; id < values_.size(); ++id) {
    size_t slot = Slot(values_[id]);
    while (slots_[slot] != kNone) {
      if (++slot == capacity) slot = 0;
    }
    slots_[slot] = id;
  }
  old_counts_ = std::make_unique<std::atomic<uint32_t>[]>(values_.size());
  for (size_t id = 0; id < values_.size(); ++id) old_counts_[id] = 0;
  capped_.assign(values_.size(), false);
}

void CandidateIndex::CountOldAsNew() { old_counts_.reset(); }

void CandidateIndex::Cap(const std::array<long, 16>& caps) {
  for (uint32_t id = 0; id < values_.size(); ++id) {
    capped_[id] = long(old_count(id)) > caps[values_[id] >> 60];
  }
}

size_t CandidateIndex::bytes() const {
  return values_.size() * sizeof(uint64_t) +
         (starts_.size() + slots_.size() + (old_counts_ ? values_.size() : 0)) *
             sizeof(uint32_t) +
         low_.size() * sizeof(uint16_t) + high_.size() + top_.size() +
         capped_.size() / 8;
}

size_t CandidateIndex::SealBytes(size_t values) {
  // The slots (a third more than the values), the old counts, the marks.
  return (values + values / 3 + 16) * sizeof(uint32_t) +
         values * sizeof(uint32_t) + values / 8;
}

}  // namespace bbs
