// For the unit tests of what reads pairs: a board of a few records in a
// scratch directory, written from sheets in bbsrec's columns
// ("user_id,birthday,...", bbsrec/record_csv.h), and the board of each
// pairing over it.
#ifndef BBS_DUPREVIEW_REVIEW_TEST_BOARD_H_
#define BBS_DUPREVIEW_REVIEW_TEST_BOARD_H_

#include <array>
#include <memory>
#include <string>

#include "bbsrec/record_csv.h"
#include "common/file_table.h"
#include "dupreview/model.h"
#include "dupreview/review_board.h"
#include "testing/scratch_dir.h"

namespace bbs {

class TestBoard {
 public:
  TestBoard(const std::string& registrations, const std::string& users,
            const std::string& duplicates) {
    dir_.WriteFile("bbssup.txt",
                   BuildFromCsv(registrations, RecordKind::kNewUser));
    dir_.WriteFile("userid.dta", BuildFromCsv(users, RecordKind::kUserId));
    dir_.WriteFile("userid.dup", BuildFromCsv(duplicates, RecordKind::kUserId));
  }

  const ScratchDir& dir() const { return dir_; }
  ReviewBoard& Board(Pairing pairing) {
    auto& board = boards_[size_t(pairing)];
    if (board == nullptr)
      board = std::make_unique<ReviewBoard>(files_, pairing);
    return *board;
  }
  // A scorer of the default model, without term frequencies.
  static Scorer DefaultScorer(const ReviewBoard& board) {
    return Scorer(DefaultParameters(),
                  PairingSize::Of(board.pairing(), board.new_records(),
                                  board.old_records()),
                  nullptr);
  }

 private:
  ScratchDir dir_;
  FileTable files_;
  std::array<std::unique_ptr<ReviewBoard>, 3> boards_;
};

}  // namespace bbs

#endif  // BBS_DUPREVIEW_REVIEW_TEST_BOARD_H_
