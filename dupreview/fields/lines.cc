/*
 * Grades two line sketches: blank first, then equal hashes, then shared letter pairs, where 6 of
 * 10 is close and 5 is not.
 */
#include "dupreview/fields/lines.h"

#include <bit>

namespace bbs {

Level CompareLines(const LineSketch& a, const LineSketch& b) {
  if (a.blank() || b.blank()) return Level::kBlank;
  if (a.hash == b.hash) return Level::kExact;
  int shared = std::popcount(a.bigrams & b.bigrams);
  int either = std::popcount(a.bigrams | b.bigrams);
  if (either > 0 && shared * 10 >= either * 6) return Level::kClose;
  return Level::kDifferent;
}

}  // namespace bbs
