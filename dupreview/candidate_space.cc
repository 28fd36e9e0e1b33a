#include "dupreview/candidate_space.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>

#include "common/failure.h"

namespace bbs {
namespace {

// The entries of every block in one list, the blocks' own given back.
std::vector<CandidateIndex::Entry> Gather(
    std::vector<std::vector<CandidateIndex::Entry>>& block_entries) {
  size_t here = 0;
  for (const auto& entries : block_entries) here += entries.size();
  std::vector<CandidateIndex::Entry> all;
  all.reserve(here);
  for (auto& entries : block_entries) {
    all.insert(all.end(), entries.begin(), entries.end());
    std::vector<CandidateIndex::Entry>().swap(entries);
  }
  return all;
}

}  // namespace

CandidateSpace::CandidateSpace(const ReviewBoard& board, long block_cap,
                               int threads, const ReviewMemory& memory)
    : board_(board),
      threads_(board.shared_reads() ? threads : 1),
      within_(board.pairing() == Pairing::kWithin),
      held_(uint64_t(board.new_records()) * sizeof(Person) <=
            memory.held_new_bytes) {
  IndexNewRecords(memory);
  CountOldRecords();
  FitThreads(memory);
  CapValues(block_cap);
}

namespace {

// The keys of the new records of one block into `entries`: all of them
// (`part` none), or those of one part of the values.
void KeysOfBlock(const ReviewBoard& board, long first, long last,
                 std::optional<std::pair<size_t, size_t>> part,
                 std::vector<CandidateIndex::Entry>& entries) {
  SideRecord record;
  for (long n = first; n <= last; ++n) {
    board.ReadNew(n, record);
    BlockingKeys keys = BlockingKeysOf(PersonOf(record, n), RawFieldsOf(record),
                                       board.pairing());
    for (const BlockingKey& key : keys.view()) {
      if (part &&
          CandidateIndex::PartOf(key.value, part->second) != part->first) {
        continue;
      }
      entries.push_back({key.value, uint32_t(n)});
    }
  }
}

}  // namespace

namespace {

// The new records of block `block` of kBlockRecords, of `records`.
std::pair<long, long> BlockRange(size_t block, long records) {
  const long first = long(block) * CandidateSpace::kBlockRecords + 1;
  return {first, std::min(records, first + CandidateSpace::kBlockRecords - 1)};
}

}  // namespace

void CandidateSpace::IndexNewRecords(const ReviewMemory& memory) {
  if (held_) news_.resize(size_t(board_.new_records()));
  // The keys of one part of the values, with room for their sort, take at
  // most a quarter of the index's room (review_memory.h).
  const size_t most_entries =
      memory.part_entries != 0
          ? size_t(memory.part_entries)
          : std::max<size_t>(
                1, memory.IndexRoom(PersonsBytes(), board_.old_records()) / 4 /
                       kPartEntryBytes);
  EntryLists block_entries;
  const size_t total = FirstPass(most_entries, block_entries);
  AddParts(total, most_entries, block_entries, memory);
  // The keys' lists were made and freed on every thread: give the memory
  // they held back, so that it does not count against the budget twice.
  malloc_trim(0);
}

size_t CandidateSpace::FirstPass(size_t most_entries,
                                 EntryLists& block_entries) {
  const long news = board_.new_records();
  block_entries.resize(size_t((news + kBlockRecords - 1) / kBlockRecords));
  std::atomic<size_t> total{0};
  ForEachChunk(block_entries.size(), threads_, [&](size_t block, int) {
    SideRecord record;
    auto [first, last] = BlockRange(block, news);
    auto& entries = block_entries[block];
    size_t count = 0;
    for (long n = first; n <= last; ++n) {
      board_.ReadNew(n, record);
      Person made = PersonOf(record, n);
      if (held_) news_[size_t(n - 1)] = made;
      BlockingKeys keys =
          BlockingKeysOf(made, RawFieldsOf(record), board_.pairing());
      count += size_t(keys.count);
      if (total.load(std::memory_order_relaxed) > most_entries) continue;
      for (const BlockingKey& key : keys.view()) {
        entries.push_back({key.value, uint32_t(n)});
      }
    }
    total += count;
  });
  return total;
}

void CandidateSpace::AddParts(size_t total, size_t most_entries,
                              EntryLists& block_entries,
                              const ReviewMemory& memory) {
  const size_t parts =
      total <= most_entries ? 1 : (total + most_entries - 1) / most_entries;
  const size_t part_bytes =
      std::min<size_t>(total, most_entries) * kPartEntryBytes;
  if (parts > 1) {
    for (auto& entries : block_entries) EntryList().swap(entries);
  }
  index_.Reserve(total, within_);
  for (size_t part = 0; part < parts; ++part) {
    MakeRoom(index_.bytes(), part_bytes, false, memory);
    if (parts > 1) {
      // The keys again, keeping those of this part of the values.
      ForEachChunk(block_entries.size(), threads_, [&](size_t block, int) {
        auto [first, last] = BlockRange(block, board_.new_records());
        block_entries[block].clear();
        KeysOfBlock(board_, first, last, std::pair{part, parts},
                    block_entries[block]);
      });
    }
    index_.Add(Gather(block_entries), within_, threads_);
    // What the whole index will take, from the parts made so far: a run
    // that cannot fit is refused now rather than after every part.
    const double share = double(parts) / double(part + 1);
    const size_t values = size_t(double(index_.values()) * share);
    MakeRoom(size_t(double(index_.bytes()) * share) +
                 CandidateIndex::SealBytes(values),
             part + 1 < parts ? part_bytes : 0, part + 1 < parts, memory);
  }
  index_.Seal();
  MakeRoom(index_.bytes(), 0, false, memory);
}

void CandidateSpace::MakeRoom(size_t index_bytes, size_t beside, bool estimated,
                              const ReviewMemory& memory) {
  // An estimate has a tenth's leeway either way.
  auto fits = [&] {
    const size_t room = memory.IndexRoom(PersonsBytes(), board_.old_records());
    return double(index_bytes + beside) <=
           (estimated ? 1.1 : 1.0) * double(room);
  };
  if (fits()) return;
  if (held_) {
    DropPersons();
    if (fits()) return;
  }
  // The budget that holds the name counts and the index: with a part of
  // its keys beside it, the index may take three quarters of its room
  // (review_memory.h); whole, an eighth more than itself.
  const size_t room = memory.IndexRoom(0, board_.old_records());
  const size_t needed =
      memory.budget - std::min(memory.budget, room) +
      (beside > 0 ? index_bytes / 3 * 4 : index_bytes + index_bytes / 8);
  auto mib = [](size_t bytes) {
    char text[32];
    if (bytes < (size_t(1) << 20)) {
      std::snprintf(text, sizeof text, "%zu KiB", (bytes + 1023) >> 10);
    } else {
      std::snprintf(text, sizeof text, "%.1f MiB", double(bytes) / (1 << 20));
    }
    return std::string(text);
  };
  Fail(msg::kOutOfMemory,
       "indexing " + std::string(board_.new_file()) + " (" +
           std::to_string(board_.new_records()) +
           " records): its candidate keys need a BBS_MEMORY_BUDGET of about " +
           mib(needed) + ", not " + mib(memory.budget));
}

void CandidateSpace::DropPersons() {
  std::vector<Person>().swap(news_);
  held_ = false;
  malloc_trim(0);
}

// The old records: how many hold each of the new records' values, and the
// names and birthdays for the term frequencies. Each block's terms are
// merged as soon as they are counted, so that they are held once.
void CandidateSpace::CountOldRecords() {
  std::mutex merging;
  const long olds = board_.old_records();
  terms_.Reserve(olds);
  const size_t old_blocks = size_t((olds + kBlockRecords - 1) / kBlockRecords);
  ForEachChunk(old_blocks, threads_, [&](size_t block, int) {
    SideRecord record;
    TermCounts terms;
    const long first = long(block) * kBlockRecords + 1;
    const long last = std::min(olds, first + kBlockRecords - 1);
    for (long m = first; m <= last; ++m) {
      if (within_) {
        terms.Add(fresh(m));
        continue;
      }
      board_.ReadOld(m, record);
      Person old = PersonOf(record, m);
      terms.Add(old);
      BlockingKeys keys =
          BlockingKeysOf(old, RawFieldsOf(record), board_.pairing());
      for (const BlockingKey& key : keys.view()) {
        uint32_t id = index_.Find(key.value);
        if (id != CandidateIndex::kNone) index_.CountOld(id);
      }
    }
    std::lock_guard lock(merging);
    terms_.Merge(std::move(terms));
  });
  if (within_) index_.CountOldAsNew();
  terms_.Seal();
}

// The threads that fit beside what the space holds: fewer than asked when
// the budget is small.
void CandidateSpace::FitThreads(const ReviewMemory& memory) {
  threads_ = memory.ThreadsBeside(held_bytes(), threads_);
}

void CandidateSpace::CapValues(long block_cap) {
  std::array<long, 16> caps;
  caps.fill(block_cap);
  for (int kind = 0; kind < kKeyKinds; ++kind) {
    caps[size_t(kind)] = KeyKindCap(KeyKind(kind), block_cap);
  }
  index_.Cap(caps);
  // Summed exactly, so that the values' order in the index does not matter.
  unsigned __int128 pairs = 0;
  for (uint32_t id = 0; id < index_.values(); ++id) {
    if (index_.capped(id)) {
      ++capped_count_;
      continue;
    }
    uint64_t holders = index_.Records(id).size();
    pairs += within_ ? holders * (holders - 1) / 2
                     : holders * uint64_t(index_.old_count(id));
  }
  estimated_pairs_ = double(pairs);
}

void CandidateSpace::FindCandidates(long m, const Person& old,
                                    const SideRecord& record,
                                    std::vector<uint32_t>& found) const {
  BlockingKeys keys =
      BlockingKeysOf(old, RawFieldsOf(record), board_.pairing());
  for (const BlockingKey& key : keys.view()) {
    uint32_t id = index_.Find(key.value);
    if (!Opens(id)) continue;
    RecordList met = MetThrough(id, m);
    found.insert(found.end(), met.begin(), met.end());
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
}

CandidateReason CandidateSpace::WhyCandidate(long n, long m) const {
  SideRecord fresh_record, old_record;
  board_.ReadNew(n, fresh_record);
  board_.ReadOld(m, old_record);
  BlockingKeys fresh_keys =
      BlockingKeysOf(fresh(n), RawFieldsOf(fresh_record), board_.pairing());
  BlockingKeys old_keys = BlockingKeysOf(
      PersonOf(old_record, m), RawFieldsOf(old_record), board_.pairing());
  CandidateReason reason;
  for (const BlockingKey& key : fresh_keys.view()) {
    auto old_view = old_keys.view();
    if (std::find(old_view.begin(), old_view.end(), key) == old_view.end()) {
      continue;
    }
    SharedKey shared{key};
    uint32_t id = index_.Find(key.value);
    if (id != CandidateIndex::kNone) {
      shared.holders = long(index_.old_count(id));
      shared.capped = index_.capped(id);
    }
    shared.opens = Opens(id);
    reason.shared.push_back(shared);
  }
  reason.left_out = board_.LeftOut(n, fresh_record, m, old_record);
  return reason;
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
