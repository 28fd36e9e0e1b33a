// What decide knows of tonight's records (decide.h's PairFacts), read from
// the board's files: each pairing's board opened when first asked, each
// pair described through its pair view (pair_view.h).
#ifndef BBS_DUPREVIEW_DECIDE_BOARD_H_
#define BBS_DUPREVIEW_DECIDE_BOARD_H_

#include <array>
#include <cstdint>
#include <memory>

#include "common/file_table.h"
#include "dupreview/decide.h"
#include "dupreview/review_board.h"

namespace bbs {

class DecideBoard : public PairFacts {
 public:
  explicit DecideBoard(FileTable& files) : files_(files) {}

  uint64_t NewRecordCount(Pairing pairing) override;
  uint64_t OldRecordCount(Pairing pairing) override;
  PairDescription Describe(Pairing pairing, uint64_t new_record,
                           uint64_t old_record) override;

 private:
  const ReviewBoard& Board(Pairing pairing);

  FileTable& files_;
  std::array<std::unique_ptr<ReviewBoard>, 3> boards_;
};

}  // namespace bbs

#endif  // BBS_DUPREVIEW_DECIDE_BOARD_H_
