// review_quality: how well a dupreview run found and ranked the duplicates
// planted on plantboard's boards.
//
//   review_quality [--row] [--mix MIX] --pairing P DIR...
//   review_quality --table T [--mix MIX] [--today FILE] [--threshold P]
//                  --pairing P DIR...
//   review_quality --table T --header
//   review_quality --figures [--mix MIX] --pairing P DIR...
//
// Each DIR is one board (one seed) holding plantboard's truth_P.csv and
// pairs_P.csv, and the run's outputs renamed after the pairing:
//
//   review_P.csv   dupreview.csv of a run with --all: every candidate,
//                  best first
//   review_P.txt   dupreview.txt of that run, for the expected count in its
//                  head (optional)
//   ceiling_P.csv  dupreview.csv of a run with --truth truth_P.csv: m taken
//                  from the true pairs, every pair scored (optional)
//
// Over all the DIRs together it prints: candidate recall (the share of the
// true pairs that are candidates), candidates per new record, R-precision
// (the true pairs among the first k rows of a board's ranking, k the
// board's true pairs, summed over the boards), average precision, the
// expected count (the head's, and the sum of the candidates'
// probabilities) beside the true count, the ceiling's R-precision, and
// with --level the targets of that level, each met or missed by how much.
// Then, to find the causes: the changes of the true pairs that are not
// candidates or rank below k, and the comparison levels of the other pairs
// that rank above k. --row prints a single Markdown table row instead.
// (--level is the old name of --mix; the light mix has the light targets,
// every other the heavy ones.)
//
// --table prints the rows of one of the tables of the list at the
// threshold (bench/review_measures.h): threshold, events, lookalikes or
// calibration; with --header, the table's header lines alone. --today
// FILE holds the figures of an earlier run (from --figures), which the
// bounds on candidates and on each life event's recall are set against.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bench/csv_reader.h"
#include "bench/review_measures.h"

namespace {

using bbs::CsvRows;
using Pair = std::pair<long, long>;

[[noreturn]] void Die(const std::string& message) {
  std::cerr << "review_quality: " << message << "\n";
  std::exit(1);
}

bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

long FileSize(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) Die("cannot read " + path);
  return long(st.st_size);
}

long Number(const std::string& text, const std::string& where) {
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0')
    Die(where + ": not a record number: " + text);
  return value;
}

// The column of each name in a header row.
std::map<std::string, size_t> Columns(const std::vector<std::string>& header) {
  std::map<std::string, size_t> columns;
  for (size_t i = 0; i < header.size(); ++i) columns[header[i]] = i;
  return columns;
}

size_t Column(const std::map<std::string, size_t>& columns,
              const std::string& name, const std::string& path) {
  auto found = columns.find(name);
  if (found == columns.end()) Die(path + ": no column " + name);
  return found->second;
}

// The true pairs of one board, with the changes that were made.
std::map<Pair, std::string> ReadTruth(const std::string& dir,
                                      const std::string& pairing) {
  std::map<Pair, std::string> truth;
  std::string path = dir + "/truth_" + pairing + ".csv";
  CsvRows reader(path);
  std::vector<std::string> row;
  if (!reader.Next(row)) Die("cannot read " + path);
  auto columns = Columns(row);
  size_t n = Column(columns, "new_record", path);
  size_t o = Column(columns, "old_record", path);
  while (reader.Next(row)) {
    if (row.size() <= std::max(n, o)) Die(path + ": a short row");
    truth[{Number(row[n], path), Number(row[o], path)}] = "";
  }
  std::string labels = dir + "/pairs_" + pairing + ".csv";
  if (Exists(labels)) {
    CsvRows log(labels);
    log.Next(row);
    auto at = Columns(row);
    size_t changes = Column(at, "changes", labels);
    while (log.Next(row)) {
      if (row.size() <= changes) continue;
      auto found = truth.find({Number(row[0], labels), Number(row[1], labels)});
      if (found != truth.end()) found->second = row[changes];
    }
  }
  return truth;
}

// How many records pair as new records in each pairing.
long NewRecords(const std::string& dir, const std::string& pairing) {
  if (pairing == "default")
    return (FileSize(dir + "/bbssup.txt") + 1017) / 1018;
  if (pairing == "users") return FileSize(dir + "/userid.dup") / 143;
  return FileSize(dir + "/userid.dta") / 143;
}

// One ranking read against the truth.
struct Ranking {
  long rows = 0;
  long true_found = 0;       // true pairs among the rows
  long true_in_top_k = 0;    // among the first k rows
  double precision_sum = 0;  // over the true pairs, precision at their rank
  double probability_sum = 0;
  long out_of_order = 0;  // rows with a higher score than the row before
  long repeated = 0;      // true pairs listed twice
  std::set<Pair> found;   // the true pairs among the rows
  std::set<Pair> top_k;   // the true pairs among the first k rows
  std::map<std::string, long> false_top_levels;  // levels of other pairs
};

Ranking ReadRanking(const std::string& path,
                    const std::map<Pair, std::string>& truth) {
  Ranking ranking;
  CsvRows reader(path);
  std::vector<std::string> row;
  if (!reader.Next(row)) Die("cannot read " + path);
  auto columns = Columns(row);
  size_t n = Column(columns, "new_record", path);
  size_t o = Column(columns, "old_record", path);
  size_t score = Column(columns, "score", path);
  size_t probability = Column(columns, "probability", path);
  std::vector<std::pair<std::string, size_t>> levels;
  for (const auto& [name, i] : columns) {
    if (name.size() > 6 && name.ends_with("_level")) {
      levels.emplace_back(name.substr(0, name.size() - 6), i);
    }
  }
  long k = long(truth.size());
  double last_score = INFINITY;
  while (reader.Next(row)) {
    if (row.size() == 1 && row[0].empty()) continue;
    if (row.size() < columns.size()) Die(path + ": a short row");
    ++ranking.rows;
    Pair pair{Number(row[n], path), Number(row[o], path)};
    double s = std::atof(row[score].c_str());
    if (s > last_score) ++ranking.out_of_order;
    last_score = s;
    ranking.probability_sum += std::atof(row[probability].c_str());
    if (truth.count(pair)) {
      if (!ranking.found.insert(pair).second) {
        ++ranking.repeated;
        continue;
      }
      ++ranking.true_found;
      ranking.precision_sum +=
          double(ranking.true_found) / double(ranking.rows);
      if (ranking.rows <= k) {
        ++ranking.true_in_top_k;
        ranking.top_k.insert(pair);
      }
    } else if (ranking.rows <= k) {
      std::string pattern;
      for (const auto& [field, i] : levels) {
        if (row[i] == "blank" || row[i].empty()) continue;
        pattern += (pattern.empty() ? "" : " ") + field + "=" + row[i];
      }
      ++ranking.false_top_levels[pattern];
    }
  }
  return ranking;
}

// The expected count in a run's head: the first number on the line that
// speaks of it.
double HeadExpected(const std::string& path) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::string lower = line;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    size_t at = lower.find("expected");
    if (at == std::string::npos) continue;
    for (size_t i = at; i < line.size(); ++i) {
      if (std::isdigit(static_cast<unsigned char>(line[i]))) {
        std::string digits;
        for (size_t j = i; j < line.size() &&
                           (std::isdigit(static_cast<unsigned char>(line[j])) ||
                            line[j] == '.' || line[j] == ',');
             ++j) {
          if (line[j] != ',') digits += line[j];
        }
        return std::atof(digits.c_str());
      }
    }
  }
  return NAN;
}

// Counts of each change, split from "field:kind;field:kind".
void CountChanges(const std::string& changes,
                  std::map<std::string, long>& counts) {
  size_t start = 0;
  while (start <= changes.size()) {
    size_t end = changes.find(';', start);
    if (end == std::string::npos) end = changes.size();
    if (end > start) ++counts[changes.substr(start, end - start)];
    start = end + 1;
  }
}

std::string Top(const std::map<std::string, long>& counts,
                const std::map<std::string, long>* of, size_t limit) {
  std::vector<std::pair<long, std::string>> sorted;
  for (const auto& [name, count] : counts) sorted.emplace_back(-count, name);
  std::sort(sorted.begin(), sorted.end());
  std::string text;
  for (size_t i = 0; i < sorted.size() && i < limit; ++i) {
    text += "\n      " + std::to_string(-sorted[i].first);
    if (of) {
      auto total = of->find(sorted[i].second);
      if (total != of->end()) text += " of " + std::to_string(total->second);
    }
    text +=
        "  " + (sorted[i].second.empty() ? "(all blank)" : sorted[i].second);
  }
  return text.empty() ? " none" : text;
}

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// "met (+0.012)" or "MISSED by 0.012".
std::string Verdict(double value, double target, bool at_least,
                    const char* format) {
  if (std::isnan(value) || std::isnan(target)) return "not measured";
  double margin = at_least ? value - target : target - value;
  if (margin >= 0) return "met (by " + Format(format, margin) + ")";
  return "MISSED by " + Format(format, -margin);
}

}  // namespace

// The tables of the list at the threshold; the exit status.
int ListTables(const std::string& table, bool header, bool figures,
               const std::string& mix, const std::string& pairing,
               const std::string& today_path, double threshold,
               const std::vector<std::string>& dirs) {
  using bbs::ListMeasures;
  if (header) {
    std::fputs(ListMeasures::Header(table).c_str(), stdout);
    return 0;
  }
  ListMeasures measures(threshold);
  for (const std::string& dir : dirs) {
    std::string error;
    if (!measures.AddBoard(dir, pairing, error)) Die(error);
  }
  ListMeasures::Today today;
  if (!today_path.empty() && Exists(today_path)) {
    today = ListMeasures::ReadToday(today_path);
  }
  std::string text = figures ? measures.Figures(mix, pairing)
                             : measures.Rows(table, mix, pairing, today);
  std::fputs(text.c_str(), stdout);
  return 0;
}

int main(int argc, char** argv) {
  bool row_only = false, header = false, figures = false;
  std::string level, pairing, table, today;
  double threshold = 0.5;
  std::vector<std::string> dirs;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--row") {
      row_only = true;
    } else if (arg == "--header") {
      header = true;
    } else if (arg == "--figures") {
      figures = true;
    } else if ((arg == "--level" || arg == "--mix") && i + 1 < argc) {
      level = argv[++i];
    } else if (arg == "--pairing" && i + 1 < argc) {
      pairing = argv[++i];
    } else if (arg == "--table" && i + 1 < argc) {
      table = argv[++i];
    } else if (arg == "--today" && i + 1 < argc) {
      today = argv[++i];
    } else if (arg == "--threshold" && i + 1 < argc) {
      threshold = std::atof(argv[++i]);
    } else {
      dirs.emplace_back(arg);
    }
  }
  bool tables = table == "threshold" || table == "events" ||
                table == "lookalikes" || table == "calibration";
  if ((!table.empty() && !tables) || (!header && dirs.empty()) ||
      (!header && pairing != "default" && pairing != "users" &&
       pairing != "within") ||
      !(threshold > 0 && threshold < 1)) {
    std::cerr << "usage: review_quality [--row] [--mix MIX] --pairing "
                 "default|users|within DIR...\n"
                 "       review_quality --table "
                 "threshold|events|lookalikes|calibration [--header] [--mix "
                 "MIX] [--today FILE] [--threshold P] --pairing P DIR...\n"
                 "       review_quality --figures [--mix MIX] --pairing P "
                 "DIR...\n";
    return 2;
  }
  if (tables || figures) {
    return ListTables(table, header, figures, level, pairing, today, threshold,
                      dirs);
  }

  long true_pairs = 0, new_records = 0, rows = 0, found = 0, top_k = 0;
  long ceiling_top_k = 0, ceiling_rows = 0, out_of_order = 0, repeated = 0;
  double precision_sum = 0, probability_sum = 0, head_expected = 0;
  // The ceiling may be measured on some of the boards only: the run's
  // R-precision is set beside it on the same boards.
  long ceiling_true = 0, top_k_beside_ceiling = 0;
  bool have_head = true;
  std::map<std::string, long> all_changes, missed_changes, below_k_changes;
  std::map<std::string, long> false_top;
  for (const std::string& dir : dirs) {
    auto truth = ReadTruth(dir, pairing);
    Ranking run = ReadRanking(dir + "/review_" + pairing + ".csv", truth);
    true_pairs += long(truth.size());
    new_records += NewRecords(dir, pairing);
    rows += run.rows;
    found += run.true_found;
    top_k += run.true_in_top_k;
    precision_sum += run.precision_sum;
    probability_sum += run.probability_sum;
    out_of_order += run.out_of_order;
    repeated += run.repeated;
    for (const auto& [pattern, count] : run.false_top_levels) {
      false_top[pattern] += count;
    }
    for (const auto& [pair, changes] : truth) {
      CountChanges(changes, all_changes);
      if (!run.found.count(pair)) {
        CountChanges(changes, missed_changes);
      } else if (!run.top_k.count(pair)) {
        CountChanges(changes, below_k_changes);
      }
    }
    std::string ceiling = dir + "/ceiling_" + pairing + ".csv";
    if (Exists(ceiling)) {
      Ranking best = ReadRanking(ceiling, truth);
      ceiling_top_k += best.true_in_top_k;
      ceiling_rows += std::min(best.rows, long(truth.size()));
      ceiling_true += long(truth.size());
      top_k_beside_ceiling += run.true_in_top_k;
    }
    std::string head = dir + "/review_" + pairing + ".txt";
    double expected = Exists(head) ? HeadExpected(head) : NAN;
    if (std::isnan(expected)) have_head = false;
    head_expected += std::isnan(expected) ? 0 : expected;
  }
  if (true_pairs == 0) Die("no true pairs");

  double recall = double(found) / double(true_pairs);
  double per_new = double(rows) / double(std::max(new_records, 1L));
  double r_precision = double(top_k) / double(true_pairs);
  double average_precision = precision_sum / double(true_pairs);
  bool have_ceiling = ceiling_true > 0;
  bool ceiling_on_all = ceiling_true == true_pairs;
  double ceiling =
      have_ceiling ? double(ceiling_top_k) / double(ceiling_true) : NAN;
  double r_precision_there =
      have_ceiling ? double(top_k_beside_ceiling) / double(ceiling_true) : NAN;
  std::string ceiling_cell = !have_ceiling ? "-" : Format("%.4f", ceiling);
  if (have_ceiling && !ceiling_on_all) {
    ceiling_cell += " (run " + Format("%.4f", r_precision_there) + " there)";
  }
  double expected = have_head ? head_expected : probability_sum;
  double expected_off = (expected - double(true_pairs)) / double(true_pairs);

  // The light mix's targets, and the heavy ones for every other mix.
  bool light = level == "light";
  double recall_target = light ? 0.999 : 0.97;
  double precision_target = light ? 0.99 : ceiling - 0.03;
  std::string verdicts[4] = {
      Verdict(recall, recall_target, true, "%.4f"),
      Verdict(!light ? r_precision_there : r_precision, precision_target, true,
              "%.4f"),
      Verdict(per_new, 1000, false, "%.0f"),
      Verdict(100 * std::fabs(expected_off), 10, false, "%.1f points")};

  if (row_only) {
    std::printf(
        "| %s | %s | %ld | %.4f | %.1f | %.4f | %s | %.4f | %.0f / %ld "
        "(%+.1f%%) "
        "|",
        level.c_str(), pairing.c_str(), true_pairs, recall, per_new,
        r_precision, ceiling_cell.c_str(), average_precision, expected,
        true_pairs, 100 * expected_off);
    if (!level.empty()) {
      for (const std::string& v : verdicts) std::printf(" %s |", v.c_str());
    }
    std::printf("\n");
    return 0;
  }

  std::printf("%s %s: %zu boards, %ld true pairs, %ld new records\n",
              level.empty() ? "" : level.c_str(), pairing.c_str(), dirs.size(),
              true_pairs, new_records);
  std::printf("  candidate recall       %.4f  (%ld of %ld)", recall, found,
              true_pairs);
  if (!level.empty()) {
    std::printf("   target >= %.3f: %s", recall_target, verdicts[0].c_str());
  }
  std::printf("\n  candidates a new rec.  %.1f  (%ld candidates)", per_new,
              rows);
  if (!level.empty()) std::printf("   target <= 1000: %s", verdicts[2].c_str());
  std::printf("\n  R-precision            %.4f", r_precision);
  if (!level.empty()) {
    std::printf("   target >= %.4f%s: %s", precision_target,
                !light ? " (ceiling - 0.03)" : "", verdicts[1].c_str());
  }
  std::printf("\n  ceiling R-precision    %s",
              have_ceiling ? Format("%.4f", ceiling).c_str() : "not measured");
  if (have_ceiling && !ceiling_on_all) {
    std::printf("  on the boards of %ld true pairs, where the run's is %.4f",
                ceiling_true, r_precision_there);
  }
  if (have_ceiling && ceiling_rows < ceiling_true) {
    std::printf("  (its run listed only %ld of the first %ld ranks)",
                ceiling_rows, ceiling_true);
  }
  std::printf("\n  average precision      %.4f\n", average_precision);
  std::printf(
      "  expected count         %.1f%s, sum of probabilities %.1f, true %ld "
      "(%+.1f%%)",
      expected, have_head ? " (head)" : "", probability_sum, true_pairs,
      100 * expected_off);
  if (!level.empty())
    std::printf("   target within 10%%: %s", verdicts[3].c_str());
  std::printf("\n");
  if (out_of_order || repeated) {
    std::printf(
        "  ORDER: %ld rows score above the row before, %ld true pairs listed "
        "twice\n",
        out_of_order, repeated);
  }
  std::printf("  changes of the true pairs that are no candidate:%s\n",
              Top(missed_changes, &all_changes, 10).c_str());
  std::printf("  changes of the true pairs ranked below k:%s\n",
              Top(below_k_changes, &all_changes, 10).c_str());
  std::printf("  levels of the other pairs ranked within the first k:%s\n",
              Top(false_top, nullptr, 8).c_str());
  return 0;
}
