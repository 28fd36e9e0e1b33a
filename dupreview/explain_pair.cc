#include "dupreview/explain_pair.h"

#include <algorithm>

#include "common/code_page_437.h"
#include "dupreview/explain_words.h"
#include "dupreview/review_outputs.h"
#include "dupreview/text_cells.h"

namespace bbs {
namespace {

std::string Shown(std::string_view user_id) {
  std::string text = FieldText(user_id);
  return text.empty() ? "(blank)" : text;
}

bool Yields(const BlockingKeys& keys, KeyKind kind) {
  for (const BlockingKey& key : keys.view()) {
    if (key.kind == kind) return true;
  }
  return false;
}

// `list` after `head`, wrapped at its spaces within 78 columns, the lines
// after the first indented.
void Wrapped(std::string head, const std::string& list,
             std::vector<std::string>& lines) {
  std::string line = std::move(head);
  size_t start = 0;
  while (start < list.size()) {
    size_t room = 78 - line.size();
    size_t cut = list.size() - start <= room ? list.size()
                                             : list.rfind(' ', start + room);
    if (cut == std::string::npos || cut <= start) cut = list.size();
    lines.push_back(line + list.substr(start, cut - start));
    line = "    ";
    start = cut < list.size() ? cut + 1 : cut;
  }
}

// The kinds of key a record yields none of, as a list of their names.
std::string KindsWithout(const BlockingKeys& keys) {
  std::string none;
  for (int k = 0; k < kKeyKinds; ++k) {
    KeyKind kind = KeyKind(k);
    if (!Yields(keys, kind)) {
      none += (none.empty() ? "" : ", ") + std::string(KeyKindName(kind));
    }
  }
  return none;
}

std::string CandidateLine(const CandidateReason& reason, Pairing pairing) {
  if (reason.left_out) {
    return "Not a candidate: the pairing leaves it out (" +
           std::string(pairing == Pairing::kUsers
                           ? "the same user ID"
                           : "the old record must come first") +
           ").";
  }
  if (reason.candidate()) return "A candidate: it shares a key under the cap.";
  if (!reason.shared.empty()) {
    return "Not a candidate: every key it shares is over the cap.";
  }
  return "Not a candidate: it shares no key.";
}

// Whether the pair is a candidate, by the candidate space's rule: the keys
// it shares (each with its holders, and whether the cap skipped it), the
// kinds of key each record yields none of, and the answer.
void CandidateLines(const CandidateSpace& space, long block_cap, long n, long m,
                    const PairDetail& detail, std::vector<std::string>& lines) {
  const Pairing pairing = space.board().pairing();
  const Person fresh = space.fresh(n);
  const CandidateReason reason = space.WhyCandidate(n, m);
  lines.push_back("Keys shared:");
  for (const SharedKey& shared : reason.shared) {
    std::string text = Cp437ToUtf8(
        BlockingKeyText(fresh, detail.fresh_raw, pairing, shared.key));
    if (TextColumns(text) > 30)
      text = std::string(FirstColumns(text, 29)) + "~";
    std::string words = "  " + std::string(KeyKindName(shared.key.kind)) +
                        " \"" + text + "\": held by " +
                        std::to_string(shared.holders) + " old records";
    if (shared.capped) {
      words += ", over the cap of " + std::to_string(block_cap) + ": skipped";
    }
    lines.push_back(words);
  }
  if (reason.shared.empty()) lines.push_back("  none");
  std::string none_new =
      KindsWithout(BlockingKeysOf(fresh, detail.fresh_raw, pairing));
  std::string none_old = KindsWithout(
      BlockingKeysOf(PersonOf(detail.old, m), detail.old_raw, pairing));
  if (!none_new.empty()) {
    Wrapped("Blank or junk on the new record, no key: ", none_new, lines);
  }
  if (!none_old.empty()) {
    Wrapped("Blank or junk on the old record, no key: ", none_old, lines);
  }
  lines.push_back(CandidateLine(reason, pairing));
}

}  // namespace

std::vector<std::string> ExplainPair(const CandidateSpace& space,
                                     const Scorer& scorer,
                                     const VerdictsTonight& verdicts,
                                     long block_cap, long n, long m) {
  const ReviewBoard& board = space.board();
  std::vector<std::string> lines;
  auto detail = DetailOf(space, scorer, n, m);
  const Pairing pairing = board.pairing();

  lines.push_back("Pair " + std::string(PairingName(pairing)) + " " +
                  std::to_string(n) + " " + std::to_string(m) + ":");
  lines.push_back("  new: " + std::string(board.new_file()) + " record " +
                  std::to_string(n) + "  " + Shown(detail->fresh.user_id()));
  lines.push_back("  old: " + std::string(board.old_file()) + " record " +
                  std::to_string(m) + "  " + Shown(detail->old.user_id()));
  lines.push_back("");

  CandidateLines(space, block_cap, n, m, *detail, lines);
  switch (verdicts.Of(n, m)) {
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
      break;
    case VerdictsTonight::State::kNone:
      break;
  }
  lines.push_back("");
  for (const std::string& words :
       ExplainLines(detail->fresh_raw, detail->old_raw, detail->comparison,
                    detail->score, 78)) {
    lines.push_back("  " + words);
  }
  return lines;
}

}  // namespace bbs
