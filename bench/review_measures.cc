/*
 * Measures how well a ranked review list finds planted duplicates, by matching its pairs with the
 * labels written beside each board, and prints the results as Markdown table rows. AddBoard reads
 * one board's labels, ranking and report head and adds them to running counts, so boards of one
 * mix and pairing can be pooled in one object. The row methods and Figures then turn the counts
 * into rates without changing them. Figures writes lines that ReadToday can load in a later run,
 * where the same keys supply the earlier values that some goals are set against.
 */
#include "bench/review_measures.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unordered_map>

#include "bench/csv_reader.h"

namespace bbs {
namespace {

// Packs a pair into one map key, the new record in the high 32 bits: (2, 7) becomes 2 * 2^32 + 7.
// Both numbers must be non-negative and the old one must stay below 2^32, or different pairs could
// share a key.
uint64_t Key(long new_record, long old_record) {
  return uint64_t(new_record) << 32 | uint64_t(old_record);
}

// Maps each header name to its position, so files may gain or reorder columns; of two columns with
// one name the later wins.
std::map<std::string, size_t> Columns(const std::vector<std::string>& header) {
  std::map<std::string, size_t> columns;
  for (size_t i = 0; i < header.size(); ++i) columns[header[i]] = i;
  return columns;
}

// The columns named, in that order; false when one is missing.
bool Find(const std::vector<std::string>& header,
          std::initializer_list<const char*> names, std::vector<size_t>& at) {
  auto columns = Columns(header);
  at.clear();
  for (const char* name : names) {
    auto found = columns.find(name);
    if (found == columns.end()) return false;
    at.push_back(found->second);
  }
  return true;
}

// Empty parts are dropped, so an empty text gives no parts and "a++b" gives two.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    // At the last part `end` becomes the text's size and `start` one more, which ends the loop.
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Reads the labelled pairs into `labels`, with false for a missing header row or column. A header
// with no rows below it still succeeds, with no labels.
bool ReadLabels(const std::string& path, ListMeasures::Labels& labels) {
  CsvRows reader(path);
  std::vector<std::string> row;
  std::vector<size_t> at;
  if (!reader.Next(row) ||
      !Find(row, {"new_record", "old_record", "truth", "kind", "several"},
            at)) {
    return false;
  }
  while (reader.Next(row)) {
    // plantboard writes "several" after the other four columns, so a row long enough for it has
    // them too.
    if (row.size() <= at[4]) continue;
    ListMeasures::Label& label = labels[Key(std::atol(row[at[0]].c_str()),
                                            std::atol(row[at[1]].c_str()))];
    label.same = row[at[2]] == "same";
    label.kind = row[at[3]];
    label.several = row[at[4]] == "yes";
  }
  return true;
}

// A rate of the head ("false discovery rate 4.3%"), as a fraction; NAN
// when the head does not give it.
double HeadRate(const std::string& path, const std::string& words) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    size_t at = line.find(words);
    if (at == std::string::npos) continue;
    // The number must follow the words directly and end at a '%': "false discovery rate 4.3%"
    // gives 0.043. A line that has the words without such a number is passed over and the search
    // goes on; a file that cannot be opened yields no lines and so NAN.
    const char* start = line.c_str() + at + words.size();
    char* end = nullptr;
    double value = std::strtod(start, &end);
    if (end != start && *end == '%') return value / 100;
  }
  return NAN;
}

// Counts the pairing's new records from the file size alone. A failed size query gives 0, which
// Share later turns into NAN and Goal into "not measured".
long NewRecords(const std::string& dir, const std::string& pairing) {
  std::error_code error;
  if (pairing == "default") {
    auto size = std::filesystem::file_size(dir + "/bbssup.txt", error);
    // Rounds up, so a last record shorter than 1018 bytes still counts: 1019 bytes make 2 records.
    // The division by 143 below rounds down instead.
    return error ? 0 : long((size + 1017) / 1018);
  }
  auto size = std::filesystem::file_size(
      dir + (pairing == "users" ? "/userid.dup" : "/userid.dta"), error);
  return error ? 0 : long(size / 143);
}

// `format` must take exactly one double; text beyond 63 characters is cut.
std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// For printing: an empty whole gives "-", where Share gives NAN to calculate with.
std::string Rate(long part, long whole) {
  return whole ? Format("%.4f", double(part) / double(whole)) : "-";
}

// "≥ 0.95: met (by 0.012)" or "≤ 0.05: MISSED by 0.012".
std::string Goal(double value, double goal, bool at_least) {
  // The goal is shown with two decimals but compared unrounded, so a goal of 0.873 reads "0.87"
  // while the margin is taken from 0.873.
  std::string text =
      std::string(at_least ? "≥ " : "≤ ") + Format("%.2f", goal) + ": ";
  if (std::isnan(value)) return text + "not measured";
  double margin = at_least ? value - goal : goal - value;
  if (margin >= 0) return text + "met (by " + Format("%.4f", margin) + ")";
  // A miss below 0.00005 would print as "0.0000", which looks like no miss at all, so it gets its
  // own text.
  return text + "MISSED by " +
         (-margin < 0.00005 ? "< 0.0001" : Format("%.4f", -margin));
}

// NAN for an empty whole carries through later arithmetic, so that Goal can report "not measured"
// rather than a false 0 or 1.
double Share(long part, long whole) {
  return whole ? double(part) / double(whole) : NAN;
}

// Figures writes this key and ReadToday rebuilds it from the first three columns, so a change of
// its form must keep the two alike.
std::string TodayKey(const std::string& mix, const std::string& pairing,
                     const std::string& figure) {
  return mix + "," + pairing + "," + figure;
}

}  // namespace

ListMeasures::ListMeasures(double threshold) : threshold_(threshold) {
  for (auto [low, high] : {std::pair{0.5, 0.6},
                           {0.6, 0.8},
                           {0.8, 0.95},
                           {0.95, 0.99},
                           {0.99, 1.0}}) {
    // Bins wholly at or below the threshold are left out, and one that straddles it is cut: a
    // threshold of 0.9 leaves 0.9 to 0.95, 0.95 to 0.99 and 0.99 to 1.
    if (high > threshold) bins_.push_back({std::max(low, threshold), high});
  }
}

// Adds one board to the totals. The labels are read first because CountRanking looks up each
// ranked pair in them. They are also counted before the ranking is opened, so a false return for
// the ranking leaves the totals already changed.
bool ListMeasures::AddBoard(const std::string& dir, const std::string& pairing,
                            std::string& error) {
  Labels labels;
  std::string path = dir + "/pairs_" + pairing + ".csv";
  if (!ReadLabels(path, labels)) {
    error = "cannot read " + path;
    return false;
  }
  long board_same = CountLabels(labels);
  new_records_ += NewRecords(dir, pairing);
  path = dir + "/review_" + pairing + ".csv";
  long board_listed = CountRanking(path, labels);
  if (board_listed < 0) {
    error = "cannot read " + path;
    return false;
  }
  listed_ += board_listed;
  path = dir + "/review_" + pairing + ".txt";
  double fdr = HeadRate(path, "false discovery rate ");
  double fnr = HeadRate(path, "false negatives ");
  // One board without both rates is enough to drop the head comparison for the whole pool.
  if (std::isnan(fdr) || std::isnan(fnr)) have_head_ = false;
  // Rates are turned back into numbers of pairs so that boards weigh by size: 4% of 100 listed and
  // 8% of 300 listed add up to 28 of 400, or 7%, not the plain average of 6%.
  head_false_discoveries_ += std::isnan(fdr) ? 0 : fdr * double(board_listed);
  head_false_negatives_ += std::isnan(fnr) ? 0 : fnr * double(board_same);
  return true;
}

// Counts the denominators from the labels, not from the ranking, so a true pair that never became
// a candidate still lowers recall. Returns the board's number of true pairs.
long ListMeasures::CountLabels(const Labels& labels) {
  long same = 0;
  for (const auto& [key, label] : labels) {
    if (!label.same) {
      ++look_alikes_[label.kind].pairs;
      continue;
    }
    ++same;
    ++same_.pairs;
    ++(label.several ? several_ : single_).pairs;
    // A pair with several events joined by '+' counts once under each, so the events' pairs can
    // add up to more than the true pairs; a pair with no event counts under none.
    for (const std::string& e : Split(label.kind, '+')) ++events_[e].pairs;
  }
  return same;
}

// Counts the numerators: which labelled pairs appear in the ranking at all, and which lie above
// the threshold. Returns the number listed, or -1 when the header cannot be read, since 0 is a
// valid result for a ranking with nothing listed.
long ListMeasures::CountRanking(const std::string& path, const Labels& labels) {
  CsvRows reader(path);
  std::vector<std::string> row;
  std::vector<size_t> at;
  if (!reader.Next(row) ||
      !Find(row, {"new_record", "old_record", "probability"}, at)) {
    return -1;
  }
  long listed_here = 0;
  while (reader.Next(row)) {
    if (row.size() <= at[2]) continue;
    ++candidates_;
    double p = std::atof(row[at[2]].c_str());
    // Strictly above the threshold, matching the bins, which exclude their low end and include
    // their high end; a probability of exactly 0.95 falls into one bin, the lower.
    bool listed = p > threshold_;
    listed_here += listed;
    auto found = labels.find(
        Key(std::atol(row[at[0]].c_str()), std::atol(row[at[1]].c_str())));
    const Label* label = found == labels.end() ? nullptr : &found->second;
    for (CalibrationBin& bin : bins_) {
      if (listed && p > bin.low && p <= bin.high) {
        ++bin.listed;
        bin.same += label && label->same;
        bin.probability_sum += p;
      }
    }
    // A pair without a label has already counted as a candidate and, if listed, against precision
    // and its bin's true share. It belongs to no true pair or look-alike kind, so the counts below
    // pass it by.
    if (!label) continue;
    auto count = [listed](Counts& c) {
      ++c.candidates;
      c.listed += listed;
    };
    if (!label->same) {
      count(look_alikes_[label->kind]);
      continue;
    }
    count(same_);
    count(label->several ? several_ : single_);
    for (const std::string& e : Split(label->kind, '+')) count(events_[e]);
  }
  return listed_here;
}

std::string ListMeasures::Header(const std::string& table) {
  if (table == "threshold") {
    return "| mix | pairing | true pairs (several records) | candidate recall "
           "| goal | candidate recall, several records | goal | listed | "
           "precision | goal | recall | goal | recall, several records | "
           "goal | false discovery: head / measured | false negatives: head "
           "/ measured | goal (head within max(a quarter, 0.005)) | "
           "candidates a new record | goal (≤ today × 1.10) |\n"
           "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---"
           "|---|---|---|\n";
  }
  if (table == "events") {
    return "| mix | pairing | life event | true pairs | candidate recall | "
           "recall | today | goal |\n|---|---|---|---|---|---|---|---|\n";
  }
  if (table == "lookalikes") {
    return "| mix | pairing | look-alike | pairs | candidates | listed as one "
           "person | goal |\n|---|---|---|---|---|---|---|\n";
  }
  // Any other table name means calibration, here and in Rows, so a new table needs a branch in
  // both. The cells of each header must stay in the order in which its row method appends them.
  return "| mix | pairing | probability | listed pairs | mean probability | "
         "share true | share true - mean |\n|---|---|---|---|---|---|---|\n";
}

std::string ListMeasures::Rows(const std::string& table, const std::string& mix,
                               const std::string& pairing,
                               const Today& today) const {
  if (table == "threshold") return ThresholdRow(mix, pairing, today);
  if (table == "events") return EventRows(mix, pairing, today);
  if (table == "lookalikes") return LookAlikeRows(mix, pairing);
  return CalibrationRows(mix, pairing);
}

std::string ListMeasures::ThresholdRow(const std::string& mix,
                                       const std::string& pairing,
                                       const Today& today) const {
  bool realistic = mix == "realistic";
  // The whole is everything listed, including look-alikes and unlabelled pairs, each of which
  // counts as a false discovery.
  double precision = Share(same_.listed, listed_);
  double recall = Share(same_.listed, same_.pairs);
  double fdr = 1 - precision, fnr = 1 - recall;
  double head_fdr = listed_ ? head_false_discoveries_ / double(listed_) : NAN;
  double head_fnr =
      same_.pairs ? head_false_negatives_ / double(same_.pairs) : NAN;
  // Both become NAN together, which makes `worst` NAN and its goal "not measured".
  if (!have_head_) head_fdr = head_fnr = NAN;
  // How far the worse of the two head rates lies outside its tolerance; zero or less is met. With
  // a measured rate of 0.04 the tolerance is 0.01, so a head rate of 0.055 misses by 0.005. The
  // floor of 0.005 keeps the tolerance from vanishing when the measured rate is near zero.
  double worst = std::max(std::fabs(head_fdr - fdr) - std::max(fdr / 4, 0.005),
                          std::fabs(head_fnr - fnr) - std::max(fnr / 4, 0.005));
  double per_new = Share(candidates_, new_records_);
  auto found = today.find(TodayKey(mix, pairing, "candidates_per_new"));
  std::string candidates_goal = found == today.end()
                                    ? "- (no earlier run)"
                                    : Goal(per_new, found->second * 1.1, false);
  std::string row = "| " + mix + " | " + pairing + " | " +
                    std::to_string(same_.pairs) + " (" +
                    std::to_string(several_.pairs) + ") | ";
  row += Rate(same_.candidates, same_.pairs) + " | " +
         Goal(Share(same_.candidates, same_.pairs), 0.99, true) + " | ";
  row += Rate(several_.candidates, several_.pairs) + " | " +
         Goal(Share(several_.candidates, several_.pairs), 0.97, true) + " | ";
  row += std::to_string(listed_) + " | " + Rate(same_.listed, listed_) + " | " +
         Goal(precision, realistic ? 0.95 : 0.99, true) + " | ";
  row += Rate(same_.listed, same_.pairs) + " | " +
         Goal(recall, realistic ? 0.90 : 0.95, true) + " | ";
  row += Rate(several_.listed, several_.pairs) + " | " +
         Goal(Share(several_.listed, several_.pairs), 0.85, true) + " | ";
  row += Format("%.4f", head_fdr) + " / " + Format("%.4f", fdr) + " | " +
         Format("%.4f", head_fnr) + " / " + Format("%.4f", fnr) + " | ";
  row += std::isnan(worst) ? "not measured"
         : worst <= 0      ? "met"
                           : "MISSED by " + Format("%.4f", worst);
  row += " | " + Format("%.1f", per_new) + " | " + candidates_goal + " |\n";
  return row;
}

std::string ListMeasures::EventRows(const std::string& mix,
                                    const std::string& pairing,
                                    const Today& today) const {
  std::string rows;
  for (const auto& [event, c] : events_) {
    double recall = Share(c.listed, c.pairs);
    auto found = today.find(TodayKey(mix, pairing, "event:" + event));
    std::string goal;
    if (event == "moved") goal = Goal(recall, 0.85, true);
    // An earlier figure adds a second goal that allows a drop of 0.02: with 0.91 before, a recall
    // of 0.90 meets 0.89 by 0.0100. For "moved" it follows the fixed goal after a "; ".
    if (found != today.end()) {
      goal += (goal.empty() ? "" : "; ") +
              Goal(recall, found->second - 0.02, true) + " (today - 0.02)";
    }
    rows += "| " + mix + " | " + pairing + " | " + event + " | " +
            std::to_string(c.pairs) + " | " + Rate(c.candidates, c.pairs) +
            " | " + Rate(c.listed, c.pairs) + " | " +
            (found == today.end() ? "-" : Format("%.4f", found->second)) +
            " | " + (goal.empty() ? "-" : goal) + " |\n";
  }
  return rows;
}

std::string ListMeasures::LookAlikeRows(const std::string& mix,
                                        const std::string& pairing) const {
  std::string rows;
  for (const auto& [kind, c] : look_alikes_) {
    rows += "| " + mix + " | " + pairing + " | " + kind + " | " +
            std::to_string(c.pairs) + " | " + Rate(c.candidates, c.pairs) +
            " | " + Rate(c.listed, c.pairs) + " | " +
            Goal(Share(c.listed, c.pairs), 0.05, false) + " |\n";
  }
  return rows;
}

std::string ListMeasures::CalibrationRows(const std::string& mix,
                                          const std::string& pairing) const {
  std::string rows;
  for (const CalibrationBin& bin : bins_) {
    // In a well calibrated bin the mean probability equals the share of true pairs. With 40
    // listed, a probability sum of 36.8 and 35 true, the mean is 0.92 and the share 0.875, so the
    // last column shows -0.0450: the probabilities are too high.
    double mean = bin.listed ? bin.probability_sum / double(bin.listed) : NAN;
    double share = Share(bin.same, bin.listed);
    rows += "| " + mix + " | " + pairing + " | " + Format("%.2f", bin.low) +
            " to " + Format("%.2f", bin.high) + " | " +
            std::to_string(bin.listed) + " | " +
            (bin.listed ? Format("%.4f", mean) : "-") + " | " +
            Rate(bin.same, bin.listed) + " | " +
            (bin.listed ? Format("%+.4f", share - mean) : "-") + " |\n";
  }
  return rows;
}

// Gives one line of four comma-separated fields for each figure, the form ReadToday accepts. The
// "event:" prefix must match the one EventRows looks up.
std::string ListMeasures::Figures(const std::string& mix,
                                  const std::string& pairing) const {
  auto line = [&](const std::string& figure, double value) {
    return TodayKey(mix, pairing, figure) + "," + Format("%.4f", value) + "\n";
  };
  std::string text =
      line("candidates_per_new", Share(candidates_, new_records_));
  text += line("recall", Share(same_.listed, same_.pairs));
  text += line("precision", Share(same_.listed, listed_));
  for (const auto& [event, c] : events_) {
    text += line("event:" + event, Share(c.listed, c.pairs));
  }
  for (const auto& [kind, c] : look_alikes_) {
    text += line("look-alike:" + kind, Share(c.listed, c.pairs));
  }
  return text;
}

ListMeasures::Today ListMeasures::ReadToday(const std::string& path) {
  Today today;
  CsvRows reader(path);
  std::vector<std::string> row;
  while (reader.Next(row)) {
    // Skips notes starting with '#' and rows without exactly four fields. When a key occurs twice
    // the later row wins, so newer figures can be appended below older ones.
    if (row.size() != 4 || row[0].starts_with("#")) continue;
    today[TodayKey(row[0], row[1], row[2])] = std::atof(row[3].c_str());
  }
  return today;
}

}  // namespace bbs
