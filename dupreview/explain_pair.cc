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

}  // namespace

std::vector<std::string> ExplainPair(const CandidateSpace& space,
                                     const Scorer& scorer,
                                     const VerdictsTonight& verdicts,
                                     long block_cap, long n, long m) {
  const ReviewBoard& board = space.board();
  std::vector<std::string> lines;
  auto detail = DetailOf(space, scorer, n, m);
  const Person& fresh = space.fresh(n);
  Person old = PersonOf(detail->old, m);
  const Pairing pairing = board.pairing();
  BlockingKeys fresh_keys = BlockingKeysOf(fresh, detail->fresh_raw, pairing);
  BlockingKeys old_keys = BlockingKeysOf(old, detail->old_raw, pairing);

  lines.push_back("Pair " + std::string(PairingName(pairing)) + " " +
                  std::to_string(n) + " " + std::to_string(m) + ":");
  lines.push_back("  new: " + std::string(board.new_file()) + " record " +
                  std::to_string(n) + "  " + Shown(detail->fresh.user_id()));
  lines.push_back("  old: " + std::string(board.old_file()) + " record " +
                  std::to_string(m) + "  " + Shown(detail->old.user_id()));
  lines.push_back("");

  bool candidate = false;
  bool shared_any = false;
  lines.push_back("Keys shared:");
  for (const BlockingKey& key : fresh_keys.view()) {
    if (std::find(old_keys.keys.begin(), old_keys.keys.begin() + old_keys.count,
                  key) == old_keys.keys.begin() + old_keys.count) {
      continue;
    }
    shared_any = true;
    uint32_t id = space.index().Find(key.value);
    long holders =
        id == CandidateIndex::kNone ? 0 : space.index().old_count(id);
    std::string text =
        Cp437ToUtf8(BlockingKeyText(fresh, detail->fresh_raw, pairing, key));
    if (TextColumns(text) > 30)
      text = std::string(FirstColumns(text, 29)) + "~";
    std::string words = "  " + std::string(KeyKindName(key.kind)) + " \"" +
                        text + "\": held by " + std::to_string(holders) +
                        " old records";
    if (id != CandidateIndex::kNone && space.index().capped(id)) {
      words += ", over the cap of " + std::to_string(block_cap) + ": skipped";
    } else {
      candidate = true;
    }
    lines.push_back(words);
  }
  if (!shared_any) lines.push_back("  none");
  std::string none_new, none_old;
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
  auto wrapped = [&](std::string head, const std::string& list) {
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
  };
  if (!none_new.empty()) {
    wrapped("Blank or junk on the new record, no key: ", none_new);
  }
  if (!none_old.empty()) {
    wrapped("Blank or junk on the old record, no key: ", none_old);
  }
  bool left_out = board.LeftOut(n, detail->fresh, m, detail->old);
  if (left_out) {
    lines.push_back("Not a candidate: the pairing leaves it out (" +
                    std::string(pairing == Pairing::kUsers
                                    ? "the same user ID"
                                    : "the old record must come first") +
                    ").");
  } else if (candidate) {
    lines.push_back("A candidate: it shares a key under the cap.");
  } else if (shared_any) {
    lines.push_back("Not a candidate: every key it shares is over the cap.");
  } else {
    lines.push_back("Not a candidate: it shares no key.");
  }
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
