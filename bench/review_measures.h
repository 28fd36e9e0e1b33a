// The figures of the list an operator reads, for review_quality: what a
// dupreview run over a planted board lists at its threshold, read against
// the labelled pairs of the board (plantboard's pairs_PAIRING.csv).
//
// Over any number of boards of one mix and pairing, it counts the true
// pairs that are candidates at all and those listed (probability above the
// threshold), each also for people with several records; precision at the
// threshold beside the head's own estimates of its false discovery and
// false negative rates; the same per life event (a pair counts under each
// event of its later records) and per look-alike kind (the share listed as
// one person); and a calibration table (among the listed pairs with a
// probability in a bin, the share of true pairs). Each figure is given
// beside its goal, met or missed by how much; where a file of an earlier
// run's figures is given (--today), the bounds against it too.
#ifndef BBS_BENCH_REVIEW_MEASURES_H_
#define BBS_BENCH_REVIEW_MEASURES_H_

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace bbs {

struct Counts {
  long pairs = 0, candidates = 0, listed = 0;
};

struct CalibrationBin {
  double low, high;  // probability in (low, high]
  long listed = 0, same = 0;
  double probability_sum = 0;
};

class ListMeasures {
 public:
  // A labelled pair of pairs_P.csv, by new_record << 32 | old_record.
  struct Label {
    bool same = false;
    bool several = false;
    std::string kind;
  };
  using Labels = std::unordered_map<uint64_t, Label>;

  explicit ListMeasures(double threshold);
  // One board: DIR/pairs_P.csv, DIR/review_P.csv (a run with --all) and
  // DIR/review_P.txt (its head, for the estimates). False and a message
  // when a file cannot be read.
  bool AddBoard(const std::string& dir, const std::string& pairing,
                std::string& error);

  // Markdown: the header lines of a table, then its rows for `mix` and
  // `pairing`; `today` holds an earlier run's figures (ReadToday), or is
  // empty.
  using Today = std::map<std::string, double>;
  static std::string Header(const std::string& table);
  std::string Rows(const std::string& table, const std::string& mix,
                   const std::string& pairing, const Today& today) const;
  // The figures the bounds are set against, as "mix,pairing,figure,value"
  // lines; ReadToday reads them back.
  std::string Figures(const std::string& mix, const std::string& pairing) const;
  static Today ReadToday(const std::string& path);

 private:
  // The board's labelled pairs, and its true pairs' count.
  long CountLabels(const Labels& labels);
  // A run's candidates; the pairs it lists, or -1 when it cannot be read.
  long CountRanking(const std::string& path, const Labels& labels);
  std::string ThresholdRow(const std::string& mix, const std::string& pairing,
                           const Today& today) const;
  std::string EventRows(const std::string& mix, const std::string& pairing,
                        const Today& today) const;
  std::string LookAlikeRows(const std::string& mix,
                            const std::string& pairing) const;
  std::string CalibrationRows(const std::string& mix,
                              const std::string& pairing) const;

  double threshold_;
  long new_records_ = 0, candidates_ = 0;
  Counts same_, single_, several_;
  long listed_ = 0, listed_same_ = 0;
  // The head's estimates, weighted by the listed pairs (false discovery)
  // and by the true pairs (false negatives) of each board.
  double head_false_discoveries_ = 0, head_false_negatives_ = 0;
  bool have_head_ = true;
  std::map<std::string, Counts> events_, look_alikes_;
  std::vector<CalibrationBin> bins_;
};

}  // namespace bbs

#endif  // BBS_BENCH_REVIEW_MEASURES_H_
