#include "dupreview/review_csv.h"

#include <algorithm>
#include <string_view>

#include "dupreview/pair_view.h"
#include "dupreview/review_numbers.h"
#include "dupreview/text_cells.h"
#include "dupreview/work_pool.h"

namespace bbs {
namespace {

// One row, with its line end, appended to `text` piece by piece: rows are
// made on every thread at once, and the threads share one heap.
void AppendCsvRow(std::string& text, const PairView& pair, bool changed,
                  int group, uint64_t rank, const EarlierVerdict* earlier) {
  auto cell = [&text](std::string_view value) {
    text += value;
    text += ',';
  };
  cell(std::to_string(rank));
  cell(Tenths(pair.score.score));
  cell(ProbabilityText(ProbabilityOfScore(pair.score.score)));
  cell(std::to_string(pair.new_record));
  cell(CsvCell(FieldText(pair.fresh.user_id())));
  cell(std::to_string(pair.old_record));
  cell(CsvCell(FieldText(pair.old.user_id())));
  cell(changed ? "yes" : "no");
  text += std::to_string(group);
  for (Field field : kFields) {
    text += ',';
    cell(LevelName(pair.comparison[field]));
    text += Tenths(pair.score.weight(field));
  }
  text += ',';
  cell(Tenths(pair.score.term_frequency));
  cell(Tenths(pair.score.prior));
  cell(Tenths(pair.score.address));
  if (earlier != nullptr) {
    cell(VerdictName(earlier->verdict));
    cell(earlier->DateText());
    text += CsvCell(earlier->ChangedText());
  } else {
    text += ",,";
  }
  text += '\n';
}

}  // namespace

std::string CsvHeader() {
  std::string header =
      "rank,score,probability,new_record,new_user_id,old_record,old_user_id,"
      "changed,group";
  for (Field field : kFields) {
    header += "," + std::string(FieldName(field)) + "_level," +
              std::string(FieldName(field)) + "_weight";
  }
  header +=
      ",tf_weight,prior,address_weight,earlier_verdict,earlier_date,changed_"
      "fields\n";
  return header;
}

void WriteCsvRows(ReplacedFile& out, const ReviewBoard& board,
                  const Scorer& scorer, int threads,
                  const std::vector<KeptPair>& pairs,
                  const std::vector<int>& group_of_pair, uint64_t first_rank,
                  const EarlierVerdicts& earlier) {
  // The rows are made on every thread, a slice of them each, a few slices a
  // thread at a time, and written slice by slice in rank order: the bytes
  // never depend on the threads, and what is held at once stays small.
  constexpr size_t kRowsPerSlice = 512;
  const size_t slices = (pairs.size() + kRowsPerSlice - 1) / kRowsPerSlice;
  const size_t window = size_t(threads) * 4;
  std::vector<std::string> texts(window);
  for (size_t from = 0; from < slices; from += window) {
    const size_t here = std::min(window, slices - from);
    ForEachChunk(here, threads, [&](size_t chunk, int) {
      std::string& text = texts[chunk];
      text.clear();
      const size_t first = (from + chunk) * kRowsPerSlice;
      const size_t last = std::min(pairs.size(), first + kRowsPerSlice);
      for (size_t i = first; i < last; ++i) {
        const PairView pair(board, &scorer, pairs[i].new_record,
                            pairs[i].old_record);
        AppendCsvRow(text, pair, pairs[i].changed,
                     i < group_of_pair.size() ? group_of_pair[i] : 0,
                     first_rank + i,
                     pairs[i].changed
                         ? earlier.Of(pairs[i].new_record, pairs[i].old_record)
                         : nullptr);
      }
    });
    for (size_t chunk = 0; chunk < here; ++chunk) out.Write(texts[chunk]);
  }
}

}  // namespace bbs
