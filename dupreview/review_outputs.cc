/*
 * Writes the results of a review as a text report, as CSV rows and as the JSON data of the page. A
 * kept pair carries little more than its record numbers and score, so each output reads both
 * records again through the candidate space's board and compares and scores them anew, by DetailOf
 * or, for the CSV, by AppendCsvRow. Lists of pairs must come in rank order, because ranks and
 * group numbers are found by a pair's position in its list. The report and the rows go out in
 * pieces, while the page's data is built whole and returned.
 */
#include "dupreview/review_outputs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "common/code_page_437.h"
#include "dupreview/explain_words.h"
#include "dupreview/text_cells.h"
#include "dupreview/verdict_file.h"
#include "dupreview/work_pool.h"

namespace bbs {
namespace {

// The report is laid out for 80 columns, of which the longest histogram bar takes 40.
constexpr int kWidth = 80;
constexpr int kBarWidth = 40;

std::string Grouped(uint64_t value) {
  std::string digits = std::to_string(value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // The comma falls where the digits left are a multiple of three: 1234567 gets one at i = 1 and
    // at i = 4, and i > 0 keeps one from leading 123456.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string Fixed(double value, int decimals) {
  char text[64];
  // snprintf stops at the buffer's end, so a number of more than 63 characters is cut short and
  // does not overrun it.
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string Tenths(int32_t tenths) { return Fixed(double(tenths) / 10.0, 1); }

std::string Percent(double share) { return Fixed(share * 100.0, 1) + "%"; }

std::string_view ModelWords(ModelSource source) {
  // There is no default case, so a compiler can warn when a source is added without its words; the
  // return at the end serves only a value outside the enumeration.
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

// The short form for the page's data, where ModelWords gives the report a phrase.
std::string_view ModelName(ModelSource source) {
  switch (source) {
    case ModelSource::kLearned:
      return "learned";
    case ModelSource::kDefaults:
      return "defaults";
    case ModelSource::kFile:
      return "file";
  }
  return "";
}

// "label:  value", the values lined up.
std::string HeadLine(std::string_view label, std::string_view value) {
  // An empty label gets no colon, which makes a continuation line whose value stands under the one
  // above. Values start after 26 characters, so a label must stay under 23 to keep a space before
  // its value.
  std::string line = "  " + std::string(label) + (label.empty() ? "" : ":");
  while (line.size() < 26) line += ' ';
  line += value;
  return line;
}

// The user ID as one column of text, cut to fit.
std::string ShownId(std::string_view user_id, size_t columns) {
  std::string text = FieldText(user_id);
  if (text.empty()) text = "(blank)";
  // Measured in columns, not bytes, since one character may take several bytes. The tilde takes
  // the last column, and `columns` must be at least 1, or the unsigned subtraction wraps round.
  if (TextColumns(text) > columns) {
    text = std::string(FirstColumns(text, columns - 1)) + "~";
  }
  return text;
}

// The pairs grouped by new record, new records in the order of their best
// pair; each new record's pairs in rank order. Indexes into `kept`.
std::vector<std::vector<size_t>> ByNewRecord(
    const std::vector<KeptPair>& kept) {
  std::vector<std::vector<size_t>> records;
  std::map<uint32_t, size_t> place;
  for (size_t i = 0; i < kept.size(); ++i) {
    // records.size() is the place a new list is about to get, and try_emplace leaves an earlier
    // place alone. New records 7, 3, 7 in `kept` give {0, 2} and {1}.
    auto [it, added] = place.try_emplace(kept[i].new_record, records.size());
    if (added) records.emplace_back();
    records[it->second].push_back(i);
  }
  return records;
}

}  // namespace

std::string ProbabilityText(double probability) {
  // The rounded text is tested, not the value, so that 0.00003, which four decimals would show as
  // 0.0000, comes out as 0.000030.
  std::string text = Fixed(probability, 4);
  if (text == "1.0000" || text == "0.0000") return Fixed(probability, 6);
  return text;
}

// Fills the detail in place on the heap and hands over the pointer, so the raw fields stay beside
// the records they were taken from and neither is copied on return. The new record's Person comes
// from the candidate space; the old one's is made from the record just read.
std::unique_ptr<PairDetail> DetailOf(const CandidateSpace& space,
                                     const Scorer& scorer, long n, long m) {
  auto detail = std::make_unique<PairDetail>();
  detail->new_record = n;
  detail->old_record = m;
  space.board().ReadNew(n, detail->fresh);
  space.board().ReadOld(m, detail->old);
  detail->fresh_raw = RawFieldsOf(detail->fresh);
  detail->old_raw = RawFieldsOf(detail->old);
  const Person& fresh = space.fresh(n);
  Person old = PersonOf(detail->old, m);
  detail->comparison = Compare(fresh, old);
  detail->score = scorer.Score(detail->comparison, fresh, old);
  return detail;
}

// Each bin spans 20 tenths, that is 2.0 points of score, starting at the tally's lowest score.
std::vector<HistogramBin> Histogram(const ScoreTally& tally) {
  std::vector<HistogramBin> bins;
  for (int32_t from = ScoreTally::kLowest; from < ScoreTally::kHighest;
       from += 20) {
    int32_t to = from + 20;
    // The last bin takes the highest scores too.
    uint64_t count = tally.Between(
        from, to >= ScoreTally::kHighest ? ScoreTally::kHighest + 1 : to);
    bins.push_back({from, to, count});
  }
  // Empty bins are trimmed from both ends but kept in the middle: counts 0, 0, 5, 0, 3, 0 leave 5,
  // 0, 3. When no pair was scored, `first` runs up to `last` and the result is empty, which the
  // report tests for.
  size_t first = 0, last = bins.size();
  while (first < last && bins[first].count == 0) ++first;
  while (last > first && bins[last - 1].count == 0) --last;
  return std::vector<HistogramBin>(bins.begin() + long(first),
                                   bins.begin() + long(last));
}

// Collects lines in `text` and writes them out in stages: the head with the histogram, then the
// pairs by new record, then the groups that contradict themselves. With no pair kept it ends after
// saying so.
void WriteReviewText(ReplacedFile& out, const ReviewFacts& facts,
                     const CandidateSpace& space, const Scorer& scorer,
                     const std::vector<KeptPair>& kept,
                     const ReviewGroups& groups) {
  std::string text;
  auto line = [&](std::string_view words) {
    text += words;
    text += '\n';
  };
  line("DUPLICATE REVIEW FOR " + facts.date);
  line("");
  line(HeadLine("Pairing", std::string(PairingName(facts.pairing)) + ": " +
                               facts.new_file + " against " + facts.old_file));
  line(HeadLine("Records read", Grouped(uint64_t(facts.new_records)) + " in " +
                                    facts.new_file + ", " +
                                    Grouped(uint64_t(facts.old_records)) +
                                    " in " + facts.old_file));
  if (facts.new_records == 0) line("  " + facts.new_file + " holds no record.");
  // A within pairing compares a file with itself, so the line above has already said this.
  if (facts.old_records == 0 && facts.pairing != Pairing::kWithin) {
    line("  " + facts.old_file + " holds no record.");
  }
  if (facts.every_pair) {
    line(HeadLine("Candidates", "every pair (true pairs given)"));
  } else {
    // The average is left out when there are no new records, as it would divide by zero.
    std::string per =
        facts.new_records > 0
            ? " (" +
                  Fixed(double(facts.candidates) / double(facts.new_records),
                        1) +
                  " a new record)"
            : "";
    line(HeadLine("Candidates", Grouped(facts.candidates) + per));
  }
  line(HeadLine("Pairs scored", Grouped(facts.scored)));
  line(HeadLine("Decided pairs", Grouped(uint64_t(facts.decided)) +
                                     " left out, " +
                                     Grouped(uint64_t(facts.changed)) +
                                     " changed since (back in the review)"));
  line(HeadLine("Values skipped",
                Grouped(uint64_t(facts.capped_values)) + " held by more than " +
                    Grouped(uint64_t(facts.block_cap)) + " old records"));
  for (const CappedValue& capped : facts.capped) {
    // Converted before it is measured and cut, so that the cut counts the columns shown and never
    // splits a character of the UTF-8 text.
    std::string value = Cp437ToUtf8(capped.text);
    std::string entry = "    " + std::string(KeyKindName(capped.kind)) + " ";
    std::string count = Grouped(uint64_t(capped.records)) + " records";
    size_t room = size_t(kWidth) - TextColumns(entry) - count.size() - 2;
    if (TextColumns(value) > room) {
      value = std::string(FirstColumns(value, room - 1)) + "~";
    }
    entry += "\"" + value + "\"";
    // Entry and count are padded to 70 columns together and two spaces go between them, so the
    // counts of short entries all end at column 72.
    while (TextColumns(entry) + count.size() < size_t(kWidth) - 10) {
      entry += ' ';
    }
    line(entry + "  " + count);
  }
  line(HeadLine("Model", facts.every_pair
                             ? "m counted from the true pairs given"
                             : std::string(ModelWords(facts.model.source))));
  char threshold[32];
  // %g drops trailing zeros, so a threshold of one half reads 0.5 and not 0.500000.
  std::snprintf(threshold, sizeof threshold, "%g", facts.threshold);
  line(HeadLine("Threshold", "probability " + std::string(threshold) +
                                 " (score " + Tenths(facts.threshold_score) +
                                 " and above)"));
  line(HeadLine("Pairs above it", Grouped(facts.above) + " (" +
                                      Grouped(uint64_t(facts.new_with_pair)) +
                                      " new records)"));
  // Set only when the list was cut short, and then holds the lowest score still listed.
  if (facts.listed_from) {
    line(HeadLine("Listed", "the best " + Grouped(facts.listed) + " (score " +
                                Tenths(*facts.listed_from) + " and above):"));
    line(HeadLine("", "too many to keep; raise --threshold for fewer"));
  }
  if (facts.pairing == Pairing::kWithin) {
    line(HeadLine("Groups", Grouped(uint64_t(facts.groups)) + " (" +
                                Grouped(uint64_t(facts.contradictory_groups)) +
                                " with verdicts that disagree)"));
  }
  // The tally is read without a check here and in PageData, so the caller must have set the
  // pointer.
  const ScoreTally& tally = *facts.tally;
  line(HeadLine("Expected true pairs",
                Fixed(tally.ExpectedTrue(), 1) + " among the pairs scored"));
  line(HeadLine("At the threshold",
                "false discovery rate " +
                    Percent(tally.FalseDiscoveryRate(facts.threshold)) +
                    ", false negatives " +
                    Percent(tally.FalseNegativeRate(facts.threshold))));
  // In a sample each candidate stands for as many as the sampling step, which keeps the estimates
  // and bars on the scale of the whole; the note tells the reader they are not exact counts.
  if (facts.tally_sample_every > 1) {
    line("  (the estimates and the histogram from the candidates of one old");
    line("  record in " + Grouped(facts.tally_sample_every) +
         ", each counted " + Grouped(facts.tally_sample_every) + " times)");
  }
  line("");
  line("Scores of the pairs scored (bars on a logarithmic scale):");
  std::vector<HistogramBin> bins = Histogram(tally);
  uint64_t most = 0;
  for (const HistogramBin& bin : bins) most = std::max(most, bin.count);
  for (const HistogramBin& bin : bins) {
    char label[48];
    // Bounds are in tenths and printed in points. The mark takes the lower bound in and leaves the
    // upper out: a bin from 20 to 40 holds a threshold of 35 or 20, but 40 belongs to the next.
    std::snprintf(
        label, sizeof label, "  %6.1f to %6.1f %c", bin.from / 10.0,
        bin.to / 10.0,
        bin.from <= facts.threshold_score && facts.threshold_score < bin.to
            ? '>'
            : '|');
    // The bar's length follows the logarithm of the count. With a largest bin of 999, a count of 9
    // gives 40 * 1 / 3, so 13 marks. Adding 1 keeps the divisor above zero when the largest count
    // is 1, and the minimum of 1 keeps a small bin from looking empty.
    int bar =
        bin.count == 0
            ? 0
            : std::max(1, int(std::lround(kBarWidth *
                                          std::log10(double(bin.count) + 1) /
                                          std::log10(double(most) + 1))));
    std::string row = label + std::string(size_t(bar), '#');
    while (row.size() < 22 + kBarWidth) row += ' ';
    line(row + " " + Grouped(bin.count));
  }
  if (bins.empty()) {
    line("  (no pair scored)");
  } else {
    line("  ('>' marks the bin of the threshold)");
  }
  line("");
  // Written and cleared here so that the list of pairs starts with an empty buffer.
  out.Write(text);
  text.clear();

  if (kept.empty()) {
    line("No pair above the threshold.");
    out.Write(text);
    return;
  }
  line("PAIRS ABOVE THE THRESHOLD, BEST FIRST");
  std::vector<std::vector<size_t>> records = ByNewRecord(kept);
  for (const std::vector<size_t>& pairs : records) {
    // The first index is the best pair because ByNewRecord keeps rank order, and no list is empty
    // because each is made along with its first index.
    const KeptPair& best = kept[pairs[0]];
    line("");
    SideRecord fresh;
    space.board().ReadNew(best.new_record, fresh);
    std::string head = "New record " + std::to_string(best.new_record) + "  ";
    // The 20 columns held back are for "  best " and the score after it.
    line(head + ShownId(fresh.user_id(), size_t(kWidth) - head.size() - 20) +
         "  best " + Tenths(best.score));
    for (size_t i : pairs) {
      const KeptPair& pair = kept[i];
      auto detail = DetailOf(space, scorer, pair.new_record, pair.old_record);
      std::string with =
          "  with old record " + std::to_string(pair.old_record) + "  ";
      // The marks are made before the user ID is cut, so that the ID gives way to them and a long
      // one cannot push CHANGED off the line.
      std::string marks;
      // Group numbers go by position in `kept`, which is why ByNewRecord hands out indexes and not
      // pairs. Group 0 means the pair is in none.
      int group = groups.GroupOfPair(i);
      if (group != 0) marks += "  group " + std::to_string(group);
      if (pair.changed) marks += "  CHANGED";
      line(with +
           ShownId(detail->old.user_id(),
                   size_t(kWidth) - with.size() - marks.size() - 1) +
           marks);
      for (const std::string& words :
           ExplainLines(detail->fresh_raw, detail->old_raw, detail->comparison,
                        detail->score, kWidth - 6)) {
        line("      " + words);
      }
    }
    // Tested once for each new record, so the buffer may run past this size by one record's pairs,
    // but the whole report is never held at once.
    if (text.size() >= ReplacedFile::kBufferSize) {
      out.Write(text);
      text.clear();
    }
  }
  bool any_contradiction = false;
  for (const ReviewGroup& group : groups.groups) {
    if (group.contradictions.empty()) continue;
    // The heading waits for the first group that has a contradiction, so a review without any
    // prints no empty section.
    if (!any_contradiction) {
      line("");
      line("GROUPS WHOSE VERDICTS DISAGREE");
      any_contradiction = true;
    }
    std::string records_text;
    for (long record : group.records) {
      std::string next =
          (records_text.empty() ? "" : ", ") + std::to_string(record);
      // The list stops before it would pass 50 characters, and the ellipsis comes on top of that.
      // The first number is far shorter than the limit, so at least one record is always shown.
      if (records_text.size() + next.size() > 50) {
        records_text += ", ...";
        break;
      }
      records_text += next;
    }
    line("");
    line("Group " + std::to_string(group.number) + ": records " + records_text);
    for (auto [n, m] : group.contradictions) {
      line("  decided different: " + std::to_string(n) + " and " +
           std::to_string(m) + ", yet joined through the group");
    }
  }
  out.Write(text);
}

// The columns must stay in step with AppendCsvRow: nine fixed ones, a level and a weight for each
// field in the order of kFields, then the two closing weights.
std::string CsvHeader() {
  std::string header =
      "rank,score,probability,new_record,new_user_id,old_record,old_user_id,"
      "changed,group";
  for (Field field : kFields) {
    header += "," + std::string(FieldName(field)) + "_level," +
              std::string(FieldName(field)) + "_weight";
  }
  header += ",tf_weight,prior\n";
  return header;
}

namespace {

// One row of dupreview.csv, with its line end. The records are read into
// the caller's scratch and the row appended piece by piece: rows are made on
// every thread at once, and the threads share one heap.
void AppendCsvRow(std::string& text, SideRecord& fresh_record,
                  SideRecord& old_record, const CandidateSpace& space,
                  const Scorer& scorer, const KeptPair& pair, int group,
                  uint64_t rank) {
  const long n = pair.new_record, m = pair.old_record;
  space.board().ReadNew(n, fresh_record);
  space.board().ReadOld(m, old_record);
  const Person& fresh = space.fresh(n);
  const Person old = PersonOf(old_record, m);
  const Comparison comparison = Compare(fresh, old);
  const PairScore score = scorer.Score(comparison, fresh, old);
  // Puts the comma after the value. The group number, the field weights and the prior are appended
  // without it, because what follows them brings its own comma or ends the row.
  auto cell = [&text](std::string_view value) {
    text += value;
    text += ',';
  };
  cell(std::to_string(rank));
  cell(Tenths(score.score));
  // Worked out from the score in tenths, so the probability always agrees with the score printed
  // beside it.
  cell(ProbabilityText(ProbabilityOfScore(score.score)));
  cell(std::to_string(n));
  // User IDs are free text and go through CsvCell; the other cells are numbers, yes or no, and
  // level names.
  cell(CsvCell(FieldText(fresh_record.user_id())));
  cell(std::to_string(m));
  cell(CsvCell(FieldText(old_record.user_id())));
  cell(pair.changed ? "yes" : "no");
  text += std::to_string(group);
  for (Field field : kFields) {
    text += ',';
    cell(LevelName(comparison[field]));
    text += Tenths(score.weight(field));
  }
  text += ',';
  cell(Tenths(score.term_frequency));
  text += Tenths(score.prior);
  text += '\n';
}

}  // namespace

void WriteCsvRows(ReplacedFile& out, const CandidateSpace& space,
                  const Scorer& scorer, const std::vector<KeptPair>& pairs,
                  const std::vector<int>& group_of_pair, uint64_t first_rank) {
  // The rows are made on every thread, a slice of them each, a few slices a
  // thread at a time, and written slice by slice in rank order: the bytes
  // never depend on the threads, and what is held at once stays small.
  constexpr size_t kRowsPerSlice = 512;
  // Rounded up, so a last slice that is not full still counts: 1,200 pairs make 3 slices, the last
  // with 176 rows.
  const size_t slices = (pairs.size() + kRowsPerSlice - 1) / kRowsPerSlice;
  // With 3 threads a window is 12 slices, so at most 6,144 rows are held as text at a time.
  const size_t window = size_t(space.threads()) * 4;
  std::vector<std::string> texts(window);
  for (size_t from = 0; from < slices; from += window) {
    const size_t here = std::min(window, slices - from);
    ForEachChunk(here, space.threads(), [&](size_t chunk, int) {
      SideRecord fresh_record, old_record;
      // Each chunk fills only the string of its own index, so the threads need no lock. It is
      // cleared first because the window before left its rows there.
      std::string& text = texts[chunk];
      text.clear();
      const size_t first = (from + chunk) * kRowsPerSlice;
      const size_t last = std::min(pairs.size(), first + kRowsPerSlice);
      for (size_t i = first; i < last; ++i) {
        // `group_of_pair` runs parallel to `pairs` but may be shorter or empty, and a pair beyond
        // its end gets group 0. Ranks go on from `first_rank`, so a caller can write its pairs in
        // several calls: with 513, the first row is ranked 513.
        AppendCsvRow(text, fresh_record, old_record, space, scorer, pairs[i],
                     i < group_of_pair.size() ? group_of_pair[i] : 0,
                     first_rank + i);
      }
    });
    // The writing stays on this thread, in slice order, and relies on ForEachChunk returning only
    // when every chunk is done.
    for (size_t chunk = 0; chunk < here; ++chunk) out.Write(texts[chunk]);
  }
}

namespace {

std::string JsonNumber(double value, int decimals) {
  // JSON has no form for infinity or NaN, and printf's words for them would make the whole text
  // unreadable to a parser.
  if (!std::isfinite(value)) return "0";
  return Fixed(value, decimals);
}

// The fields of one record as the page shows them.
std::string JsonFields(const RawFields& raw) {
  std::string json = "{";
  for (Field field : kFields) {
    if (json.size() > 1) json += ",";
    std::string value = ShownValue(field, raw);
    // The report's word for a blank field becomes an empty string in the data.
    if (value == "(blank)") value.clear();
    json += JsonString(FieldName(field)) + ":" + JsonString(value);
  }
  return json + "}";
}

}  // namespace

// Appends the JSON piece by piece, so each key after the first in an object brings its own leading
// comma. Text goes through JsonString, which quotes it; doubles go through JsonNumber, while
// counts and tenths start as integers and are always finite.
std::string PageData(const ReviewFacts& facts, const CandidateSpace& space,
                     const Scorer& scorer, const std::vector<KeptPair>& kept,
                     const ReviewGroups& groups, long most_pairs) {
  const ScoreTally& tally = *facts.tally;
  std::string json = "{\"version\":1";
  json += ",\"board\":" + JsonString(facts.board_key);
  json += ",\"run\":" + JsonString(facts.run_key);
  json += ",\"pairing\":" + JsonString(PairingName(facts.pairing));
  json += ",\"date\":" + JsonString(facts.date);
  json += ",\"threshold\":" + JsonNumber(facts.threshold, 6);
  json += ",\"threshold_score\":" + Tenths(facts.threshold_score);
  json += ",\"head\":{";
  json += "\"new_records\":" + std::to_string(facts.new_records);
  json += ",\"old_records\":" + std::to_string(facts.old_records);
  json += ",\"candidates\":" + std::to_string(facts.candidates);
  json += ",\"scored\":" + std::to_string(facts.scored);
  json += ",\"decided\":" + std::to_string(facts.decided);
  json += ",\"changed\":" + std::to_string(facts.changed);
  json += ",\"capped_values\":" + std::to_string(facts.capped_values);
  json += ",\"above\":" + std::to_string(facts.above);
  json += ",\"expected_true\":" + JsonNumber(tally.ExpectedTrue(), 1);
  json +=
      ",\"fdr\":" + JsonNumber(tally.FalseDiscoveryRate(facts.threshold), 4);
  json += ",\"fnr\":" + JsonNumber(tally.FalseNegativeRate(facts.threshold), 4);
  json += ",\"model\":" + JsonString(ModelName(facts.model.source));
  json += "}";
  json += ",\"capped\":[";
  for (size_t i = 0; i < facts.capped.size(); ++i) {
    const CappedValue& capped = facts.capped[i];
    if (i > 0) json += ",";
    json += "{\"key\":" + JsonString(KeyKindName(capped.kind)) +
            ",\"value\":" + JsonString(Cp437ToUtf8(capped.text)) +
            ",\"records\":" + std::to_string(capped.records) + "}";
  }
  json += "],\"histogram\":[";
  std::vector<HistogramBin> bins = Histogram(tally);
  for (size_t i = 0; i < bins.size(); ++i) {
    if (i > 0) json += ",";
    json += "{\"from\":" + Tenths(bins[i].from) +
            ",\"to\":" + Tenths(bins[i].to) +
            ",\"count\":" + std::to_string(bins[i].count) + "}";
  }
  json += "],\"fields\":[";
  for (Field field : kFields) {
    if (field != kFields[0]) json += ",";
    json += JsonString(FieldName(field));
  }
  json += "],\"pairs\":[";
  // A negative limit is raised to 0 before the cast, which would otherwise turn it into a huge
  // count; -1 thus lists no pairs.
  size_t count = std::min(kept.size(), size_t(std::max(most_pairs, 0L)));
  for (size_t i = 0; i < count; ++i) {
    const KeptPair& pair = kept[i];
    auto detail = DetailOf(space, scorer, pair.new_record, pair.old_record);
    if (i > 0) json += ",";
    json += "{\"rank\":" + std::to_string(i + 1);
    json += ",\"score\":" + Tenths(pair.score);
    json += ",\"probability\":" + JsonNumber(ProbabilityOfScore(pair.score), 6);
    json += ",\"group\":" + std::to_string(groups.GroupOfPair(i));
    json += std::string(",\"changed\":") + (pair.changed ? "true" : "false");
    json += ",\"new\":{\"record\":" + std::to_string(pair.new_record) +
            ",\"user_id\":" + JsonString(FieldText(detail->fresh.user_id())) +
            ",\"fields\":" + JsonFields(detail->fresh_raw) + "}";
    json += ",\"old\":{\"record\":" + std::to_string(pair.old_record) +
            ",\"user_id\":" + JsonString(FieldText(detail->old.user_id())) +
            ",\"fields\":" + JsonFields(detail->old_raw) + "}";
    json += ",\"levels\":{";
    // Filled in the same loop that writes the levels, so the verdict line below carries exactly
    // the level names the page shows.
    VerdictLevels levels;
    for (Field field : kFields) {
      std::string_view name = LevelName(detail->comparison[field]);
      levels[size_t(field)] = std::string(name);
      if (field != kFields[0]) json += ",";
      json += JsonString(FieldName(field)) + ":" + JsonString(name);
    }
    json += "},\"waterfall\":[";
    std::vector<WaterfallStep> steps =
        Waterfall(detail->comparison, detail->score);
    for (size_t k = 0; k < steps.size(); ++k) {
      if (k > 0) json += ",";
      json += "{\"label\":" + JsonString(steps[k].label) +
              ",\"weight\":" + Tenths(steps[k].tenths) + "}";
    }
    VerdictKey key{facts.pairing, uint64_t(pair.new_record),
                   uint64_t(pair.old_record)};
    // The start of a verdict line for this pair, made here with the fingerprint of both records as
    // read tonight. A verdict kept with it can later be told from one whose records have since
    // changed.
    json += "],\"dec\":" +
            JsonString(VerdictLinePrefix(
                key, detail->fresh.user_id(), detail->old.user_id(),
                Fingerprint(detail->fresh_raw, detail->old_raw), levels));
    json += "}";
  }
  json += "]}";
  return json;
}

}  // namespace bbs
