#include "dupreview/candidate_space.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <tuple>

#include "common/memory_budget.h"
#include "dupreview/per_worker.h"

namespace bbs {

CandidateSpace::CandidateSpace(const ReviewBoard& board, long block_cap,
                               int threads)
    : board_(board),
      threads_(board.shared_reads() ? threads : 1),
      within_(board.pairing() == Pairing::kWithin),
      held_(double(board.new_records()) * double(sizeof(Person)) <=
            double(MemoryBudget()) / 2) {
  const long news = board.new_records();
  if (held_) news_.resize(size_t(news));
  const size_t new_blocks = size_t((news + kBlockRecords - 1) / kBlockRecords);
  // The index is built from the keys of all new records at once when they
  // fit a 32nd of the memory budget, else in parts of the values (each part
  // is sorted with as much again beside it).
  const size_t most_entries = std::max<size_t>(
      MemoryBudget() / 32 / sizeof(CandidateIndex::Entry), 1 << 16);
  std::atomic<size_t> total{0};
  std::vector<std::vector<CandidateIndex::Entry>> block_entries(new_blocks);
  ForEachChunk(new_blocks, threads_, [&](size_t block, int) {
    SideRecord record;
    const long first = long(block) * kBlockRecords + 1;
    const long last = std::min(news, first + kBlockRecords - 1);
    auto& entries = block_entries[block];
    size_t count = 0;
    for (long n = first; n <= last; ++n) {
      board_.ReadNew(n, record);
      Person made = PersonOf(record, n);
      if (held_) news_[size_t(n - 1)] = made;
      const Person& person = made;
      BlockingKeys keys =
          BlockingKeysOf(person, RawFieldsOf(record), board_.pairing());
      count += size_t(keys.count);
      if (total.load(std::memory_order_relaxed) > most_entries) continue;
      for (const BlockingKey& key : keys.view()) {
        entries.push_back({key.value, uint32_t(n)});
      }
    }
    total += count;
  });
  const size_t parts =
      total <= most_entries ? 1 : (total + most_entries - 1) / most_entries;
  index_.Reserve(total);
  for (size_t part = 0; part < parts; ++part) {
    if (parts > 1) {
      // The keys again, keeping those of this part of the values.
      ForEachChunk(new_blocks, threads_, [&](size_t block, int) {
        SideRecord record;
        const long first = long(block) * kBlockRecords + 1;
        const long last = std::min(news, first + kBlockRecords - 1);
        auto& entries = block_entries[block];
        entries.clear();
        for (long n = first; n <= last; ++n) {
          board_.ReadNew(n, record);
          BlockingKeys keys = BlockingKeysOf(
              PersonOf(record, n), RawFieldsOf(record), board_.pairing());
          for (const BlockingKey& key : keys.view()) {
            if (CandidateIndex::PartOf(key.value, parts) != part) continue;
            entries.push_back({key.value, uint32_t(n)});
          }
        }
      });
    }
    size_t here = 0;
    for (const auto& entries : block_entries) here += entries.size();
    std::vector<CandidateIndex::Entry> all;
    all.reserve(here);
    for (auto& entries : block_entries) {
      all.insert(all.end(), entries.begin(), entries.end());
      std::vector<CandidateIndex::Entry>().swap(entries);
    }
    index_.Add(std::move(all), within_, threads_);
  }
  index_.Seal();
  // The keys' lists were made and freed on every thread: give the memory
  // they held back, so that it does not count against the budget twice.
  malloc_trim(0);

  // The old records: how many hold each of the new records' values, and
  // the names and birthdays for the term frequencies.
  std::vector<PerWorker<TermCounts>> terms(static_cast<size_t>(threads_));
  const long olds = board.old_records();
  const size_t old_blocks = size_t((olds + kBlockRecords - 1) / kBlockRecords);
  ForEachChunk(old_blocks, threads_, [&](size_t block, int worker) {
    SideRecord record;
    const long first = long(block) * kBlockRecords + 1;
    const long last = std::min(olds, first + kBlockRecords - 1);
    for (long m = first; m <= last; ++m) {
      if (within_) {
        terms[size_t(worker)].value.Add(fresh(m));
        continue;
      }
      board_.ReadOld(m, record);
      Person old = PersonOf(record, m);
      terms[size_t(worker)].value.Add(old);
      BlockingKeys keys =
          BlockingKeysOf(old, RawFieldsOf(record), board_.pairing());
      for (const BlockingKey& key : keys.view()) {
        uint32_t id = index_.Find(key.value);
        if (id != CandidateIndex::kNone) index_.CountOld(id);
      }
    }
  });
  if (within_) index_.CountOldAsNew();
  for (auto& counts : terms) terms_.Merge(std::move(counts.value));
  terms_.Seal();
  index_.Cap(block_cap);
  for (uint32_t id = 0; id < index_.values(); ++id) {
    if (index_.capped(id)) {
      ++capped_count_;
      continue;
    }
    double holders = double(index_.Records(id).size());
    estimated_pairs_ += within_ ? holders * (holders - 1) / 2
                                : holders * double(index_.old_count(id));
  }
}

void CandidateSpace::ReleaseIndex() {
  index_ = CandidateIndex();
  malloc_trim(0);
}

PairingSize CandidateSpace::size() const {
  return PairingSize::Of(board_.pairing(), board_.new_records(),
                         board_.old_records());
}

Person CandidateSpace::MadeNew(long n) const {
  SideRecord record;
  board_.ReadNew(n, record);
  return PersonOf(record, n);
}

Person CandidateSpace::OldPerson(long m, SideRecord& scratch) const {
  if (within_) return fresh(m);
  board_.ReadOld(m, scratch);
  return PersonOf(scratch, m);
}

std::vector<CappedValue> CandidateSpace::LargestCapped(size_t most) const {
  std::vector<uint32_t> ids;
  for (uint32_t id = 0; id < index_.values(); ++id) {
    if (index_.capped(id)) ids.push_back(id);
  }
  // The largest first; among equals, the value's first new record.
  std::sort(ids.begin(), ids.end(), [&](uint32_t a, uint32_t b) {
    return std::make_tuple(-long(index_.old_count(a)), index_.Records(a)[0],
                           index_.value(a)) <
           std::make_tuple(-long(index_.old_count(b)), index_.Records(b)[0],
                           index_.value(b));
  });
  if (ids.size() > most) ids.resize(most);
  std::vector<CappedValue> largest;
  SideRecord record;
  for (uint32_t id : ids) {
    long n = long(index_.Records(id)[0]);
    board_.ReadNew(n, record);
    const Person person = fresh(n);
    RawFields raw = RawFieldsOf(record);
    BlockingKeys keys = BlockingKeysOf(person, raw, board_.pairing());
    for (const BlockingKey& key : keys.view()) {
      if (key.value != index_.value(id)) continue;
      largest.push_back({key.kind,
                         BlockingKeyText(person, raw, board_.pairing(), key),
                         long(index_.old_count(id))});
      break;
    }
  }
  return largest;
}

}  // namespace bbs
