#include "dupreview/decide.h"

#include <cstdio>

#include "common/clock.h"
#include "common/failure.h"
#include "common/field.h"
#include "common/replaced_file.h"
#include "common/text_file.h"
#include "dupreview/review_lock.h"

namespace bbs {
namespace {

std::string ShownPair(Pairing pairing, uint64_t new_record,
                      uint64_t old_record) {
  return std::string(PairingName(pairing)) + " " + std::to_string(new_record) +
         " " + std::to_string(old_record);
}

std::string ShownIds(std::string_view new_user_id,
                     std::string_view old_user_id) {
  return "(" + UserIdCell(new_user_id) + " / " + UserIdCell(old_user_id) + ")";
}

// dupreview.dec replaced by the book, whole.
void Rewrite(const VerdictBook& book) {
  ReplacedFile out(kVerdictFileName);
  WriteVerdictBook(book, out);
  out.Commit();
}

}  // namespace

std::string WhyNoPair(PairFacts& facts, Pairing pairing, uint64_t new_record,
                      uint64_t old_record) {
  return WhyNoPair(pairing, facts.NewRecordCount(pairing),
                   facts.OldRecordCount(pairing), new_record, old_record, [&] {
                     PairDescription pair =
                         facts.Describe(pairing, new_record, old_record);
                     return PairUserIds{pair.new_user_id, pair.old_user_id};
                   });
}

std::string TodayIsoDate() {
  ClockReading now = ReadClock();
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", now.year % 10000,
                now.month, now.day);
  return text;
}

std::vector<std::string> Decide(PairFacts& facts, Pairing pairing,
                                uint64_t new_record, uint64_t old_record,
                                Verdict verdict, std::string_view today) {
  ReviewLock lock;
  VerdictBook book = ReadVerdictBook();
  const std::string shown = ShownPair(pairing, new_record, old_record);
  if (std::string why = WhyNoPair(facts, pairing, new_record, old_record);
      !why.empty()) {
    Fail(msg::kBadRecordNumber, "deciding " + shown + ": " + why);
  }
  PairDescription pair = facts.Describe(pairing, new_record, old_record);
  VerdictLine line;
  line.key = {pairing, new_record, old_record};
  line.new_user_id = FieldValue(pair.new_user_id);
  line.old_user_id = FieldValue(pair.old_user_id);
  line.fingerprint = pair.fingerprint;
  line.levels = pair.levels;
  line.prints = pair.prints;
  line.verdict = verdict;
  line.date = std::string(today);

  std::string said = "Decided " + shown + " " +
                     ShownIds(line.new_user_id, line.old_user_id) + ": " +
                     std::string(VerdictName(verdict));
  auto held = book.find(line.key);
  if (held == book.end()) {
    said += ".";
  } else if (held->second.verdict == verdict) {
    said += ", as before.";
  } else {
    said += ", was " + std::string(VerdictName(held->second.verdict)) + " (" +
            held->second.date + ").";
  }
  book[line.key] = std::move(line);
  Rewrite(book);
  return {said};
}

std::vector<std::string> Undo(Pairing pairing, uint64_t new_record,
                              uint64_t old_record) {
  ReviewLock lock;
  VerdictBook book = ReadVerdictBook();
  const std::string shown = ShownPair(pairing, new_record, old_record);
  auto held = book.find(VerdictKey{pairing, new_record, old_record});
  if (held == book.end()) {
    return {"No verdict on " + shown + ": nothing to undo."};
  }
  std::string said =
      "Undone " + shown + " " +
      ShownIds(held->second.new_user_id, held->second.old_user_id) + ": was " +
      std::string(VerdictName(held->second.verdict)) + " (" +
      held->second.date + ").";
  book.erase(held);
  Rewrite(book);
  return {said};
}

std::vector<std::string> DecideFrom(PairFacts& facts, const std::string& path) {
  ReviewLock lock;
  VerdictBook book = ReadVerdictBook();
  std::vector<NumberedVerdict> incoming =
      ParseVerdicts(*ReadTextFile(path, /*missing_ok=*/false), path);

  std::vector<std::string> said;
  std::vector<NumberedVerdict> accepted;
  int refused = 0;
  for (NumberedVerdict& read : incoming) {
    const VerdictKey& key = read.line.key;
    std::string why =
        WhyNoPair(facts, key.pairing, key.new_record, key.old_record);
    if (why.empty()) {
      accepted.push_back(std::move(read));
      continue;
    }
    ++refused;
    said.push_back("Refused " + path + " line " +
                   std::to_string(read.line_number) + ", " +
                   ShownPair(key.pairing, key.new_record, key.old_record) +
                   ": " + why + ".");
  }
  MergeOutcome merged = MergeVerdicts(book, accepted, path);
  said.insert(said.end(), merged.conflicts.begin(), merged.conflicts.end());
  const int conflicts = merged.replaced + merged.kept;
  said.push_back("Merged " + path + ": " + std::to_string(merged.added) +
                 " added, " + std::to_string(merged.renewed) + " renewed, " +
                 std::to_string(merged.unchanged) + " unchanged, " +
                 std::to_string(conflicts) +
                 (conflicts == 1 ? " conflict" : " conflicts") + " (" +
                 std::to_string(merged.replaced) + " replaced, " +
                 std::to_string(merged.kept) + " kept), " +
                 std::to_string(refused) + " refused.");
  if (merged.added + merged.renewed + merged.replaced > 0) Rewrite(book);
  return said;
}

}  // namespace bbs
