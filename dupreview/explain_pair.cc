/*
 * Builds the text that explains one pair of records, as a list of lines that each helper appends
 * to in reading order. ExplainPair makes one PairView and from it writes the head, the candidate
 * answer, an earlier verdict and the weights. The candidate part asks the CandidateSpace for its
 * reason and only puts it into words, so the rule itself is not worked out a second time here. Its
 * yes or no goes back to ExplainPair, which shows weights for either answer but marks those of a
 * pair that is no candidate as hypothetical.
 */
#include "dupreview/explain_pair.h"

#include <algorithm>

#include "common/code_page_437.h"
#include "dupreview/explain_words.h"
#include "dupreview/pair_view.h"
#include "dupreview/review_numbers.h"
#include "dupreview/text_cells.h"

namespace bbs {
namespace {

using Lines = std::vector<std::string>;

// A user ID with no text left becomes a word, so the record lines of the head do not end in bare
// blanks.
std::string Shown(std::string_view user_id) {
  std::string text = FieldText(user_id);
  return text.empty() ? "(blank)" : text;
}

// One key of the kind is enough; a record may yield several or none.
bool Yields(const BlockingKeys& keys, KeyKind kind) {
  for (const BlockingKey& key : keys.view()) {
    if (key.kind == kind) return true;
  }
  return false;
}

// "Pair default 12 40:" and the two records.
void PairHead(Lines& lines, const ReviewBoard& board, const PairView& pair) {
  const std::string n = std::to_string(pair.new_record);
  const std::string m = std::to_string(pair.old_record);
  lines.push_back("Pair " + std::string(PairingName(board.pairing())) + " " +
                  n + " " + m + ":");
  lines.push_back("  new: " + std::string(board.new_file()) + " record " + n +
                  "  " + Shown(pair.fresh.user_id()));
  lines.push_back("  old: " + std::string(board.old_file()) + " record " + m +
                  "  " + Shown(pair.old.user_id()));
  lines.push_back("");
}

// `list` after `head`, wrapped within 78 columns at its blanks.
void Wrapped(Lines& lines, std::string head, const std::string& list) {
  // The head takes room on the first line only; later lines start with four blanks. It must be
  // shorter than 78 bytes, since room is an unsigned difference. An empty list adds no line, not
  // even the head.
  std::string line = std::move(head);
  size_t start = 0;
  while (start < list.size()) {
    size_t room = 78 - line.size();
    // The blank searched for may sit at start + room itself: it is dropped, so the piece before it
    // fills the line exactly. After the 41-byte head for blank kinds the room is 37, on the lines
    // below it 74.
    size_t cut = list.size() - start <= room ? list.size()
                                             : list.rfind(' ', start + room);
    // rfind looks back over the whole list and may return a blank at or before start, where a cut
    // would make no progress. Taking the rest as one piece ends the loop.
    if (cut == std::string::npos || cut <= start) cut = list.size();
    lines.push_back(line + list.substr(start, cut - start));
    line = "    ";
    start = cut < list.size() ? cut + 1 : cut;
  }
}

// The key kinds neither record yields, by side.
void KindsWithoutKey(Lines& lines, const BlockingKeys& fresh_keys,
                     const BlockingKeys& old_keys) {
  std::string none_new, none_old;
  // The cast needs the KeyKind values to run from 0 to kKeyKinds - 1 without a gap.
  for (int k = 0; k < kKeyKinds; ++k) {
    KeyKind kind = KeyKind(k);
    if (!Yields(fresh_keys, kind)) {
      none_new +=
          (none_new.empty() ? "" : ", ") + std::string(KeyKindName(kind));
    }
    if (!Yields(old_keys, kind)) {
      none_old +=
          (none_old.empty() ? "" : ", ") + std::string(KeyKindName(kind));
    }
  }
  if (!none_new.empty()) {
    Wrapped(lines, "Blank or junk on the new record, no key: ", none_new);
  }
  if (!none_old.empty()) {
    Wrapped(lines, "Blank or junk on the old record, no key: ", none_old);
  }
}

// The order of the cases matters: a pair the pairing leaves out is answered as such even if it
// shares keys, then comes a candidate, then shared keys that did not make it one, and last no
// shared key at all.
std::string CandidateLine(const CandidateReason& reason, Pairing pairing,
                          long block_cap) {
  const std::string never = ", so it is never scored or listed.";
  if (reason.left_out) {
    return "Not a candidate: the pairing leaves it out (" +
           std::string(pairing == Pairing::kUsers
                           ? "the same user ID"
                           : "the old record must come first") +
           ")" + never;
  }
  if (reason.candidate()) {
    // Caps can differ by kind, so the one named is that of the first shared key that opens the
    // pair; block_cap stands where no key is marked so.
    long cap = block_cap;
    for (const SharedKey& shared : reason.shared) {
      if (!shared.opens) continue;
      cap = KeyKindCap(shared.key.kind, block_cap);
      break;
    }
    return "A candidate: it shares a key held by at most " +
           Counted(uint64_t(cap), "old record", "old records") +
           ", so it is scored.";
  }
  if (!reason.shared.empty()) {
    // One number where the keys share a cap, else each key's own.
    const long cap = KeyKindCap(reason.shared.front().key.kind, block_cap);
    // Caps are compared by value, not by kind: two kinds with an equal cap still give one number
    // to print.
    const bool one_cap = std::all_of(
        reason.shared.begin(), reason.shared.end(), [&](const SharedKey& k) {
          return KeyKindCap(k.key.kind, block_cap) == cap;
        });
    return "Not a candidate: every key it shares is held by more " +
           (one_cap
                ? "than " + Counted(uint64_t(cap), "old record", "old records")
                : std::string("old records than its kind's cap")) +
           ", too common to pair every record that holds it" + never;
  }
  return "Not a candidate: the two records share no key (no name, birthday, "
         "street or phone alike enough to be looked up together)" +
         never;
}

// Whether the pair is a candidate, by the candidate space's rule
// (WhyCandidate): the keys it shares, each with how many old records hold
// its value and whether the cap skipped it, the kinds without a key, and
// the answer; whether it is one.
bool CandidateLines(Lines& lines, const CandidateSpace& space,
                    const PairView& pair, long block_cap) {
  const Pairing pairing = space.board().pairing();
  const CandidateReason reason =
      space.WhyCandidate(pair.new_record, pair.old_record);
  lines.push_back("Keys shared:");
  for (const SharedKey& shared : reason.shared) {
    // The new record alone supplies the text, since the old record holds the same key.
    std::string text = Cp437ToUtf8(BlockingKeyText(
        pair.fresh_person, pair.fresh_raw, pairing, shared.key));
    // 29 columns and the "~" keep a quoted key within 30.
    if (TextColumns(text) > 30)
      text = std::string(FirstColumns(text, 29)) + "~";
    std::string words =
        "  " + std::string(KeyKindName(shared.key.kind)) + " \"" + text +
        "\": held by " +
        Counted(uint64_t(shared.holders), "old record", "old records");
    if (shared.capped) {
      words += ", over the cap of " +
               Grouped(uint64_t(KeyKindCap(shared.key.kind, block_cap))) +
               ": skipped";
    }
    lines.push_back(words);
  }
  if (reason.shared.empty()) lines.push_back("  none");
  // The reason lists only keys in common, so the full keys of each record are made here to find
  // the kinds it lacks.
  KindsWithoutKey(lines,
                  BlockingKeysOf(pair.fresh_person, pair.fresh_raw, pairing),
                  BlockingKeysOf(pair.old_person, pair.old_raw, pairing));
  Wrapped(lines, "", CandidateLine(reason, pairing, block_cap));
  return reason.candidate();
}

// An undecided pair (kNone) adds no line. The earlier verdict is read for kChanged alone, and a
// null one leaves out its date and changes.
void VerdictLines(Lines& lines, VerdictsTonight::State state,
                  const EarlierVerdict* earlier) {
  switch (state) {
    case VerdictsTonight::State::kSame:
      lines.push_back("Decided: the same person (left out of the review).");
      break;
    case VerdictsTonight::State::kDifferent:
      lines.push_back("Decided: different people (left out of the review).");
      break;
    case VerdictsTonight::State::kChanged:
      lines.push_back(
          "Decided before, but a record changed since: back in "
          "the review.");
      if (earlier != nullptr) {
        lines.push_back(
            "  Earlier verdict: " + std::string(VerdictName(earlier->verdict)) +
            " (" + earlier->DateText() + ").");
        lines.push_back("  Changed since: " + earlier->ChangedText() + ".");
      }
      break;
    case VerdictsTonight::State::kNone:
      break;
  }
}

}  // namespace

std::vector<std::string> ExplainPair(const CandidateSpace& space,
                                     const Scorer& scorer,
                                     const VerdictsTonight& verdicts,
                                     long block_cap, long n, long m) {
  const PairView pair(space.board(), &scorer, n, m);
  Lines lines;
  PairHead(lines, space.board(), pair);
  const bool candidate = CandidateLines(lines, space, pair, block_cap);
  VerdictLines(lines, verdicts.Of(n, m), verdicts.earlier().Of(n, m));
  lines.push_back("");
  // Must come before the weights: without it they would read as a score that the review used.
  if (!candidate) {
    lines.push_back("Were it scored, it would weigh:");
  }
  Wrapped(lines, "", std::string(kWeightWords));
  // Two blanks go before each line, so 78 columns here make 80 in all. The lines returned are
  // strings of their own and do not depend on the temporary PairFacts.
  for (const std::string& words : ExplainLines(FactsOf(pair, scorer), 78)) {
    lines.push_back("  " + words);
  }
  return lines;
}

}  // namespace bbs
