/*
 * Answers decide's questions about records by sending each one through Board, which keeps one
 * ReviewBoard for each pairing.
 */
#include "dupreview/decide_board.h"

#include "dupreview/pair_view.h"

namespace bbs {

uint64_t DecideBoard::NewRecordCount(Pairing pairing) {
  return uint64_t(Board(pairing).new_records());
}

uint64_t DecideBoard::OldRecordCount(Pairing pairing) {
  return uint64_t(Board(pairing).old_records());
}

PairDescription DecideBoard::Describe(Pairing pairing, uint64_t new_record,
                                      uint64_t old_record) {
  const PairView pair(Board(pairing), nullptr, long(new_record),
                      long(old_record));
  PairDescription description;
  // The IDs are copied into strings, so the description does not depend on the view, which ends
  // with this function.
  description.new_user_id = std::string(pair.fresh.user_id());
  description.old_user_id = std::string(pair.old.user_id());
  description.fingerprint = pair.fingerprint();
  description.levels = pair.levels();
  description.prints = pair.prints();
  return description;
}

const ReviewBoard& DecideBoard::Board(Pairing pairing) {
  // The pairing's enum value is the slot number, so it must stay below the array's size of 3.
  auto& board = boards_[size_t(pairing)];
  if (board == nullptr) board = std::make_unique<ReviewBoard>(files_, pairing);
  return *board;
}

}  // namespace bbs
