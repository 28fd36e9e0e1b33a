/*
 * Changes the verdict file under a lock: Decide, Undo and DecideFrom each take a ReviewLock, read
 * the held verdicts, work out which lines change and hand Rewrite a map from key to new line. A
 * key mapped to nullopt loses its line. Decide and DecideFrom first put their pairs through
 * WhyNoPair, while Undo goes by the key alone. Old lines are looked up before the rewrite, since
 * the messages and the merge depend on them.
 */
#include "dupreview/decide.h"

#include <cstdio>
#include <optional>
#include <utility>

#include "common/clock.h"
#include "common/failure.h"
#include "common/field.h"
#include "common/memory_budget.h"
#include "common/text_file.h"
#include "dupreview/review_lock.h"
#include "dupreview/verdict_stream.h"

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

// dupreview.dec (read as `held`) written again with `changes`; a file out
// of key order is read in windows of a quarter of the memory budget.
void Rewrite(const HeldVerdicts& held, const VerdictChanges& changes) {
  RewriteVerdicts(held, changes, MemoryBudget() / 4);
}

// The book's line on `key`, when it has one.
std::optional<VerdictLine> HeldLine(const HeldVerdicts& held,
                                    const VerdictKey& key) {
  if (!HoldsKey(held, key)) return std::nullopt;
  VerdictBook wanted;
  // Only the key matters here: operator[] puts an empty line under it, and the book serves as the
  // set of keys to look up.
  wanted[key];
  VerdictBook lines = VerdictLinesOf(held, wanted);
  auto it = lines.find(key);
  if (it == lines.end()) return std::nullopt;
  return std::move(it->second);
}

}  // namespace

std::string WhyNoPair(PairFacts& facts, Pairing pairing, uint64_t new_record,
                      uint64_t old_record) {
  // Describe takes only numbers within the counts, so it is handed over as a callback and not
  // called here, where a number may still be out of range.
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
  // The year is taken modulo 10000 to keep it to four digits. Year 1996, month 3, day 5 gives
  // 1996-03-05.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", now.year % 10000,
                now.month, now.day);
  return text;
}

std::vector<std::string> Decide(PairFacts& facts, Pairing pairing,
                                uint64_t new_record, uint64_t old_record,
                                Verdict verdict, std::string_view today) {
  // Declared first and so destroyed last, after Rewrite has returned.
  ReviewLock lock;
  const HeldVerdicts held = ReadHeldVerdicts();
  const std::string shown = ShownPair(pairing, new_record, old_record);
  // This must come before Describe, whose contract admits only pairs that exist. Fail does not
  // come back, so nothing below runs for a refused pair.
  if (std::string why = WhyNoPair(facts, pairing, new_record, old_record);
      !why.empty()) {
    Fail(msg::kBadRecordNumber, "deciding " + shown + ": " + why);
  }
  PairDescription pair = facts.Describe(pairing, new_record, old_record);
  VerdictLine line;
  line.key = {pairing, new_record, old_record};
  // The described IDs may still end in the field's padding, which the book's lines do not carry.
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
  // The old line only shapes the message. With same from 2026-12-24 on the book, deciding
  // different ends in ", was same (2026-12-24).", and deciding same again ends in ", as before."
  const std::optional<VerdictLine> before = HeldLine(held, line.key);
  if (!before) {
    said += ".";
  } else if (before->verdict == verdict) {
    said += ", as before.";
  } else {
    said += ", was " + std::string(VerdictName(before->verdict)) + " (" +
            before->date + ").";
  }
  // A copy of its own, because the next statement moves line and the map's key must not be read
  // from a moved object.
  const VerdictKey key = line.key;
  // Written even when the verdict is as before, so that the line takes the new date and tonight's
  // fingerprint and levels.
  Rewrite(held, {{key, std::move(line)}});
  return {said};
}

std::vector<std::string> Undo(Pairing pairing, uint64_t new_record,
                              uint64_t old_record) {
  ReviewLock lock;
  const HeldVerdicts held = ReadHeldVerdicts();
  const std::string shown = ShownPair(pairing, new_record, old_record);
  const VerdictKey key{pairing, new_record, old_record};
  const std::optional<VerdictLine> before = HeldLine(held, key);
  if (!before) {
    return {"No verdict on " + shown + ": nothing to undo."};
  }
  // IDs, verdict and date come from the stored line, since the records themselves may be gone.
  std::string said = "Undone " + shown + " " +
                     ShownIds(before->new_user_id, before->old_user_id) +
                     ": was " + std::string(VerdictName(before->verdict)) +
                     " (" + before->date + ").";
  Rewrite(held, {{key, std::nullopt}});
  return {said};
}

std::vector<std::string> DecideFrom(PairFacts& facts, const std::string& path) {
  ReviewLock lock;
  const HeldVerdicts held = ReadHeldVerdicts();
  // A missing file fails inside ReadTextFile, so the result can be dereferenced. The whole file is
  // parsed before the first line is judged.
  std::vector<NumberedVerdict> incoming =
      ParseVerdicts(*ReadTextFile(path, /*missing_ok=*/false), path);

  std::vector<std::string> said;
  std::vector<NumberedVerdict> accepted;
  int refused = 0;
  for (NumberedVerdict& read : incoming) {
    // This refers into read, so it must not be used once read has been moved into accepted; the
    // continue sees to that.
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
  // The merge looks only at the book's lines on the incoming keys.
  VerdictBook wanted;
  for (const NumberedVerdict& read : accepted) wanted[read.line.key];
  VerdictBook book = VerdictLinesOf(held, wanted);
  // The book goes in with the old lines and comes out with the merged ones, which are what gets
  // written below.
  MergeOutcome merged = MergeVerdicts(book, accepted, path);
  said.insert(said.end(), merged.conflicts.begin(), merged.conflicts.end());
  // A conflict counts whichever side wins: 1 replaced and 1 kept are shown as 2 conflicts.
  const int conflicts = merged.replaced + merged.kept;
  said.push_back("Merged " + path + ": " + std::to_string(merged.added) +
                 " added, " + std::to_string(merged.renewed) + " renewed, " +
                 std::to_string(merged.unchanged) + " unchanged, " +
                 std::to_string(conflicts) +
                 (conflicts == 1 ? " conflict" : " conflicts") + " (" +
                 std::to_string(merged.replaced) + " replaced, " +
                 std::to_string(merged.kept) + " kept), " +
                 std::to_string(refused) + " refused.");
  // Kept and unchanged lines leave the book as it was, so a merge with nothing else skips the
  // rewrite.
  if (merged.added + merged.renewed + merged.replaced > 0) {
    VerdictChanges changes;
    for (auto& [key, line] : book) changes.emplace(key, std::move(line));
    Rewrite(held, changes);
  }
  return said;
}

}  // namespace bbs
