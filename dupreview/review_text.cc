/*
 * Lays out one night's review as plain text for a page 80 columns wide. WriteReviewText writes the
 * head first (counts, skipped values, model, estimates, histogram), then the kept pairs under
 * their new records, and last the groups whose verdicts disagree. The helpers append whole lines
 * to a Text buffer, which goes to the output file in pieces. Pairs are handed around as indexes
 * into the kept list, so that list must keep its best-first order while the report is made: the
 * grouping, the group lookup and the best score shown all rest on it.
 */
#include "dupreview/review_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/code_page_437.h"
#include "dupreview/explain_words.h"
#include "dupreview/pair_view.h"
#include "dupreview/review_numbers.h"
#include "dupreview/score_histogram.h"
#include "dupreview/text_cells.h"

namespace bbs {
namespace {

constexpr int kWidth = 80;
constexpr int kBarWidth = 40;

// The report as it is made, a line at a time.
struct Text {
  std::string bytes;
  // Adds the line end itself, so callers pass words without one; empty words make a blank line.
  void Line(std::string_view words) {
    bytes += words;
    bytes += '\n';
  }
};

std::string_view ModelWords(ModelSource source) {
  switch (source) {
    case ModelSource::kLearned:
      return "learned from tonight's candidates";
    case ModelSource::kDefaults:
      return "built-in defaults (too few candidates to learn from)";
    case ModelSource::kFile:
      return "read from a model file (nothing learned)";
  }
  return "";
}

// "label:  value", the values lined up.
std::string HeadLine(std::string_view label, std::string_view value) {
  // Pads to 26 characters, so values start in the same column under labels that fit. An empty
  // label gives spaces only, which sets a continuation line under the value above it. CappedLines
  // counts on the same 26 when it wraps.
  std::string line = "  " + std::string(label) + (label.empty() ? "" : ":");
  while (line.size() < 26) line += ' ';
  line += value;
  return line;
}

// The user ID as one column of text, cut to fit.
std::string ShownId(std::string_view user_id, size_t columns) {
  std::string text = FieldText(user_id);
  if (text.empty()) text = "(blank)";
  // Measured in columns rather than bytes, since one character may take several bytes. One column
  // is held back for the "~" that shows the cut.
  if (TextColumns(text) > columns) {
    text = std::string(FirstColumns(text, columns - 1)) + "~";
  }
  return text;
}

std::string CandidatesText(const ReviewNight& night) {
  // With true pairs given, the pairs scored do not depend on the candidates, so no count is shown.
  // Otherwise the average is added, unless there are no new records to divide by: 1,500 candidates
  // over 600 new records read "(2.5 a new record)".
  if (night.every_pair) return "every pair (true pairs given)";
  std::string per;
  if (night.board.new_records > 0) {
    per =
        " (" +
        Fixed(double(night.scores.candidates) / double(night.board.new_records),
              1) +
        " a new record)";
  }
  return Grouped(night.scores.candidates) + per;
}

// What was read, paired and left out.
void HeadCounts(Text& text, const ReviewNight& night) {
  text.Line(HeadLine("Pairing", std::string(PairingName(night.board.pairing)) +
                                    ": " + night.board.new_file + " against " +
                                    night.board.old_file));
  text.Line(
      HeadLine("Records read", Grouped(uint64_t(night.board.new_records)) +
                                   " in " + night.board.new_file + ", " +
                                   Grouped(uint64_t(night.board.old_records)) +
                                   " in " + night.board.old_file));
  if (night.board.new_records == 0) {
    text.Line("  " + night.board.new_file + " holds no record.");
  }
  // The kWithin pairing is left out, so an empty board there gets one such message at most.
  if (night.board.old_records == 0 && night.board.pairing != Pairing::kWithin) {
    text.Line("  " + night.board.old_file + " holds no record.");
  }
  text.Line(HeadLine("Candidates", CandidatesText(night)));
  text.Line(HeadLine("Pairs scored", Grouped(night.scores.scored)));
  text.Line(HeadLine("Decided pairs",
                     Grouped(uint64_t(night.decided)) + " left out, " +
                         Grouped(uint64_t(night.changed)) +
                         " changed since (back in the review)"));
}

// The kinds whose own cap is lower than the run's, as words: "or", "100",
// "for", "phone-wild,", "family-day", ...; none when every kind has the
// run's.
std::vector<std::string> LooseCapsWords(long block_cap) {
  std::vector<std::string> words;
  // No cap equals -1, so the first kind listed always opens with "or <cap> for".
  long shown = -1;
  for (int kind = 0; kind < kKeyKinds; ++kind) {
    const long cap = KeyKindCap(KeyKind(kind), block_cap);
    if (cap == block_cap) continue;
    // The comma goes on the previous word only once another kind follows, so the list never ends
    // in one.
    if (!words.empty()) words.back() += ',';
    // Neighbouring kinds with the same cap share one phrase. With caps of 100, 100 and 50 the
    // words join to "or 100 for A, B, or 50 for C". A cap that comes back after a different one is
    // announced again.
    if (cap != shown) {
      words.insert(words.end(), {"or", Grouped(uint64_t(cap)), "for"});
    }
    words.emplace_back(KeyKindName(KeyKind(kind)));
    shown = cap;
  }
  return words;
}

// The values the cap skipped, the largest by name.
void CappedLines(Text& text, const ReviewNight& night) {
  text.Line(HeadLine("Values skipped",
                     Grouped(uint64_t(night.blocking.capped_values)) +
                         " held by more than " +
                         Counted(uint64_t(night.blocking.block_cap),
                                 "old record", "old records")));
  // The kinds with a cap of their own, under it, as many a line as fit.
  std::string line;
  for (const std::string& word : LooseCapsWords(night.blocking.block_cap)) {
    // Counts the 26 columns HeadLine puts in front and the joining space, so a line breaks between
    // words and before it would pass the width.
    if (!line.empty() && 26 + line.size() + 1 + word.size() > size_t(kWidth)) {
      text.Line(HeadLine("", line));
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) text.Line(HeadLine("", line));
  for (const CappedValue& capped : night.blocking.capped) {
    // Converted before anything is measured: the cuts and the padding below count columns of the
    // UTF-8 text.
    std::string value = Cp437ToUtf8(capped.text);
    std::string entry = "    " + std::string(KeyKindName(capped.kind)) + " ";
    std::string count = Counted(uint64_t(capped.records), "record", "records");
    size_t room = size_t(kWidth) - TextColumns(entry) - count.size() - 2;
    if (TextColumns(value) > room) {
      value = std::string(FirstColumns(value, room - 1)) + "~";
    }
    entry += "\"" + value + "\"";
    // Fills until entry and count together take 70 columns. With the two spaces added below, the
    // counts of short values all end at column 72, lined up on the right; a longer entry pushes
    // its count further out.
    while (TextColumns(entry) + count.size() < size_t(kWidth) - 10) {
      entry += ' ';
    }
    text.Line(entry + "  " + count);
  }
}

// The model, the threshold and what lies above it.
void HeadModel(Text& text, const ReviewNight& night) {
  // True pairs given take precedence over the model's own source in the words shown.
  text.Line(HeadLine(
      "Model", night.every_pair ? "m counted from the true pairs given"
                                : std::string(ModelWords(night.model.source))));
  if (night.model.source == ModelSource::kFile && night.model.clamped > 0) {
    text.Line(HeadLine("", std::to_string(night.model.clamped) +
                               " weights of the file lowered to keep each "
                               "field's levels in order"));
  }
  char threshold[32];
  std::snprintf(threshold, sizeof threshold, "%g", night.threshold);
  text.Line(HeadLine("Threshold",
                     "probability " + std::string(threshold) + " (score " +
                         Tenths(night.scores.threshold_score) + " and above)"));
  text.Line(HeadLine(
      "Pairs above it",
      Grouped(night.scores.kept.above) + " (" +
          Counted(uint64_t(night.NewWithPair()), "new record", "new records") +
          ")"));
  // Set when not every pair above the threshold could be kept. The count above is then the full
  // number, while this line gives how many pairs the report lists and the score they reach down
  // to.
  if (night.scores.kept.listed_from) {
    text.Line(HeadLine("Listed",
                       "the best " + Grouped(night.scores.kept.pairs.size()) +
                           " (score " + Tenths(*night.scores.kept.listed_from) +
                           " and above):"));
    text.Line(HeadLine("", "too many to keep; raise --threshold for fewer"));
  }
  if (night.board.pairing == Pairing::kWithin) {
    text.Line(HeadLine("Groups",
                       Grouped(uint64_t(night.groups.groups.size())) + " (" +
                           Grouped(uint64_t(night.groups.contradictory())) +
                           " with verdicts that disagree)"));
  }
}

// The label-free estimates, and how the tally was sampled.
void HeadEstimates(Text& text, const ReviewNight& night) {
  const ScoreTally& tally = night.scores.tally;
  // Used twice: shown on its own line only when keys chose the pairs, but passed to the false
  // negative rate in either case, so that pairs no key brought together count as missed.
  const double unseen = night.scores.coverage.Unseen();
  text.Line(HeadLine("Expected true pairs", Fixed(tally.ExpectedTrue(), 1) +
                                                " among the pairs scored"));
  if (!night.every_pair) {
    text.Line(HeadLine("No key finds", Fixed(unseen, 1) +
                                           " true pairs (by the listed "
                                           "pairs' keys)"));
  }
  text.Line(
      HeadLine("At the threshold",
               "false discovery rate " +
                   Percent(tally.FalseDiscoveryRate(night.threshold)) +
                   ", false negatives " +
                   Percent(tally.FalseNegativeRate(night.threshold, unseen))));
  if (night.scores.tally_sample_every > 1) {
    text.Line(
        "  (the estimates and the histogram from the candidates of one old");
    text.Line("  record in " + Grouped(night.scores.tally_sample_every) +
              ", each counted " + Grouped(night.scores.tally_sample_every) +
              " times)");
  }
}

// One bin's row: its range, '>' at the threshold's bin, a bar on a
// logarithmic scale against the fullest bin `most`, and its count.
std::string BinRow(const HistogramBin& bin, int32_t threshold_score,
                   uint64_t most) {
  char label[48];
  // Bin bounds are in tenths, hence the division. A bin holds its lower bound but not its upper,
  // so a threshold equal to a shared bound marks the higher of the two bins, and only one row gets
  // the '>'.
  std::snprintf(
      label, sizeof label, "  %6.1f to %6.1f %c", bin.from / 10.0,
      bin.to / 10.0,
      bin.from <= threshold_score && threshold_score < bin.to ? '>' : '|');
  // Adding 1 keeps the logarithm of a count of one above zero, and with it the divisor whenever a
  // bin holds pairs. With a fullest bin of 999, a count of 9 gives 40 * 1 / 3, so 13 marks, and 99
  // gives 27. `most` must be no less than the bin's count, or the bar outgrows kBarWidth; an empty
  // bin gets no bar.
  int bar =
      bin.count == 0
          ? 0
          : std::max(1, int(std::lround(kBarWidth *
                                        std::log10(double(bin.count) + 1) /
                                        std::log10(double(most) + 1))));
  // The label normally takes 20 characters and the longest bar 40, so padding to 62 lines up the
  // counts.
  std::string row = label + std::string(size_t(bar), '#');
  while (row.size() < 22 + kBarWidth) row += ' ';
  return row + " " + Grouped(bin.count);
}

void HistogramLines(Text& text, const ReviewNight& night) {
  text.Line("Scores of the pairs scored (bars on a logarithmic scale):");
  std::vector<HistogramBin> bins = Histogram(night.scores.tally);
  uint64_t most = 0;
  // The fullest bin has to be known before the first row is drawn, as every bar is scaled against
  // it.
  for (const HistogramBin& bin : bins) most = std::max(most, bin.count);
  for (const HistogramBin& bin : bins) {
    text.Line(BinRow(bin, night.scores.threshold_score, most));
  }
  text.Line(bins.empty() ? "  (no pair scored)"
                         : "  ('>' marks the bin of the threshold)");
}

// The pairs grouped by new record, new records in the order of their best
// pair; each new record's pairs in rank order. Indexes into `kept`.
std::vector<std::vector<size_t>> ByNewRecord(
    const std::vector<KeptPair>& kept) {
  std::vector<std::vector<size_t>> records;
  std::map<uint32_t, size_t> place;
  for (size_t i = 0; i < kept.size(); ++i) {
    // Offers the next free index as the record's place; a record already seen keeps the place it
    // has. Kept pairs with new records 7, 3, 7 give {0, 2} and {1}: as `kept` is best first, a
    // record's first pair is its best, and its place follows from that pair.
    auto [it, added] = place.try_emplace(kept[i].new_record, records.size());
    if (added) records.emplace_back();
    records[it->second].push_back(i);
  }
  return records;
}

// The verdict a changed pair had, and what changed, within the width: the
// changed fields wrapped after a comma.
void EarlierLines(Text& text, const EarlierVerdict& earlier) {
  text.Line(
      "      earlier verdict: " + std::string(VerdictName(earlier.verdict)) +
      " (" + earlier.DateText() + ")");
  std::string line = "      changed since: ";
  // Continuation lines start under the first changed field, so this is taken while the line holds
  // only its label.
  const std::string indent(line.size(), ' ');
  const std::string changed = earlier.ChangedText();
  std::string_view rest = changed;
  bool first = true;
  while (!rest.empty()) {
    size_t comma = rest.find(", ");
    std::string_view part = rest.substr(0, comma);
    std::string piece = std::string(part) + (comma == rest.npos ? "" : ",");
    // The first piece on a line is never wrapped, so a piece too long for the width still goes
    // out, alone, and no line is left with the indent only.
    if (!first && line.size() + 1 + piece.size() > size_t(kWidth)) {
      text.Line(line);
      line = indent;
      first = true;
    }
    line += (first ? "" : " ") + piece;
    first = false;
    // Steps over the comma and its space; the comma itself was put back on the piece above.
    // Without a further comma the rest becomes empty, which ends the loop.
    rest = comma == rest.npos ? std::string_view() : rest.substr(comma + 2);
  }
  text.Line(line);
}

// One pair under its new record: the old record, its marks, its fields.
void PairLines(Text& text, const PairView& pair, const Scorer& scorer,
               int group, bool changed, const EarlierVerdict* earlier) {
  std::string with =
      "  with old record " + std::to_string(pair.old_record) + "  ";
  // Made before the line is put together, because the user ID gets the columns the marks leave.
  // For old record 12 marked CHANGED that is 80 - 22 - 9 - 1 = 48. Group 0 stands for no group and
  // leaves no mark.
  std::string marks;
  if (group != 0) marks += "  group " + std::to_string(group);
  if (changed) marks += "  CHANGED";
  text.Line(with +
            ShownId(pair.old.user_id(),
                    size_t(kWidth) - with.size() - marks.size() - 1) +
            marks);
  if (earlier != nullptr) EarlierLines(text, *earlier);
  // Wrapped six columns short of the width, for the indent added to each line.
  for (const std::string& words :
       ExplainLines(FactsOf(pair, scorer), kWidth - 6)) {
    text.Line("      " + words);
  }
}

// A new record and its pairs (`pairs`, indexes into `kept`, best first).
void NewRecordLines(Text& text, const ReviewBoard& board, const Scorer& scorer,
                    const std::vector<KeptPair>& kept,
                    const ReviewGroups& groups, const EarlierVerdicts& earlier,
                    const std::vector<size_t>& pairs) {
  text.Line("");
  for (size_t i : pairs) {
    const KeptPair& kept_pair = kept[i];
    const PairView pair(board, &scorer, kept_pair.new_record,
                        kept_pair.old_record);
    // The heading is written once, with the first pair, whose score is the record's best. It waits
    // for the pair view, which supplies the user ID; the 20 columns held back are for the "best"
    // score after it.
    if (i == pairs[0]) {
      std::string head =
          "New record " + std::to_string(kept_pair.new_record) + "  ";
      text.Line(
          head +
          ShownId(pair.fresh.user_id(), size_t(kWidth) - head.size() - 20) +
          "  best " + Tenths(kept_pair.score));
    }
    // The group is looked up by the pair's index in `kept`, not by its place under this new
    // record.
    PairLines(text, pair, scorer, groups.GroupOfPair(i), kept_pair.changed,
              kept_pair.changed
                  ? earlier.Of(kept_pair.new_record, kept_pair.old_record)
                  : nullptr);
  }
}

// "1, 5, 9", cut with ", ..." past 50 characters.
std::string RecordsText(const std::vector<long>& records) {
  std::string text;
  for (long record : records) {
    std::string next = (text.empty() ? "" : ", ") + std::to_string(record);
    // Tested before the record is added, its separator included, so the list holds 50 characters
    // at most and 55 with the ", ..." ending.
    if (text.size() + next.size() > 50) return text + ", ...";
    text += next;
  }
  return text;
}

void ContradictionLines(Text& text, const ReviewGroups& groups) {
  bool any = false;
  for (const ReviewGroup& group : groups.groups) {
    if (group.contradictions.empty()) continue;
    // The title waits for the first group with a contradiction, so a night without any adds
    // nothing to the report.
    if (!any) {
      text.Line("");
      text.Line("GROUPS WHOSE VERDICTS DISAGREE");
      any = true;
    }
    text.Line("");
    text.Line("Group " + std::to_string(group.number) + ": records " +
              RecordsText(group.records));
    for (auto [n, m] : group.contradictions) {
      text.Line("  decided different: " + std::to_string(n) + " and " +
                std::to_string(m) + ", yet joined through the group");
    }
  }
}

// Builds the whole head in a buffer of its own and writes it in one go, so it must be called
// before any pair is written.
void WriteHead(ReplacedFile& out, const ReviewNight& night) {
  Text text;
  text.Line("DUPLICATE REVIEW FOR " + night.stamp.date);
  text.Line("");
  HeadCounts(text, night);
  CappedLines(text, night);
  HeadModel(text, night);
  HeadEstimates(text, night);
  text.Line("");
  HistogramLines(text, night);
  text.Line("");
  out.Write(text.bytes);
}

}  // namespace

void WriteReviewText(ReplacedFile& out, const ReviewNight& night,
                     const ReviewBoard& board, const Scorer& scorer) {
  const std::vector<KeptPair>& kept = night.scores.kept.pairs;
  const ReviewGroups& groups = night.groups;
  WriteHead(out, night);
  Text text;
  // The head is already written here, so a night with nothing kept still shows its counts,
  // estimates and histogram.
  if (kept.empty()) {
    text.Line("No pair above the threshold.");
    out.Write(text.bytes);
    return;
  }
  text.Line("PAIRS ABOVE THE THRESHOLD, BEST FIRST");
  text.Line("");
  for (const std::string& line : WrappedLines(kWeightWords, "", kWidth)) {
    text.Line(line);
  }
  for (const std::vector<size_t>& pairs : ByNewRecord(kept)) {
    NewRecordLines(text, board, scorer, kept, groups, night.earlier, pairs);
    // Written as it grows, so that what is held stays small.
    if (text.bytes.size() >= ReplacedFile::kBufferSize) {
      // Tested only between new records, so the buffer may pass this size by one record's lines.
      // Clearing it keeps those bytes from being written again by the last write, which takes
      // whatever is left along with the contradictions.
      out.Write(text.bytes);
      text.bytes.clear();
    }
  }
  ContradictionLines(text, groups);
  out.Write(text.bytes);
}

}  // namespace bbs
