// A pair's comparison in plain words, the one source of the reasons that
// the text report, explain and the page give for a pair's weights: one
// line per field, each with its reason under it, for the text report and
// explain, and the same reasons as the labelled steps of the page's
// waterfall chart.
//
//   name      BOB SMITH = ROBERT SMITH  nickname  +11.6
//             A nickname and its full name: seen in 1 in 33 pairs of one
//             person's records, and in 1 in 100,000 random pairs.
//   phone     (blank) / 217-555-0199  blank  0.0
//             Nothing to compare: the new record's phone is blank, so it
//             counts neither way.
//
// The values are the stored bytes without surrounding blanks, as UTF-8 from
// code page 437 (control bytes shown as their glyphs, so no line can drive
// a terminal); `=` stands between values that agree at any level but
// `different`, `/` otherwise. A line is cut to fit 80 columns: long values
// are shortened with "~" so that the level and the weight always show.
#ifndef BBS_DUPREVIEW_EXPLAIN_WORDS_H_
#define BBS_DUPREVIEW_EXPLAIN_WORDS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dupreview/compare.h"
#include "dupreview/model.h"
#include "dupreview/pair_view.h"
#include "dupreview/person.h"

namespace bbs {

// How the weights make the score, said once where the reasons are given
// (the head of dupreview.txt, explain, the page).
inline constexpr std::string_view kWeightWords =
    "Each pair starts from the odds that two records of this board are one "
    "person; each weight adds to them or takes from them: +1.0 doubles the "
    "odds, -1.0 halves them.";

// A weight in tenths as text with its sign: "+7.1", "-3.4", "0.0".
std::string WeightText(int tenths);

// The field's value as shown: the stored bytes trimmed, in UTF-8; for a
// registration's phone each number typed, once, joined by " / " (by
// `between` in the second form; FieldLine joins them by ", "); "(blank)"
// when nothing is left.
std::string ShownValue(Field field, const RawFields& raw);
std::string Shown(Field field, const RawFields& raw, std::string_view between);

// The line of one field, without a line end, at most `width` columns.
std::string FieldLine(Field field, const RawFields& fresh, const RawFields& old,
                      Level level, int weight_tenths, int width = 80);

// Everything the reasons of a pair's weights are made from: both records,
// their comparison and score, and the scorer whose model and term counts
// weighed it.
struct PairFacts {
  const RawFields& fresh_raw;
  const RawFields& old_raw;
  const Person& fresh;
  const Person& old;
  const Comparison& comparison;
  const PairScore& score;
  const Scorer& scorer;
};
PairFacts FactsOf(const PairView& pair, const Scorer& scorer);

// One part of a pair's score and why it weighs what it does, in words a
// person can check against the numbers of the model:
//
//   start         "Before looking at any field: about 1 in 40 pairs of
//                 this board is one person."
//   name exact    "The same name: seen in 80% of pairs of one person's
//                 records, and in 1 in 50,000 random pairs."
//   rarity        "A rare name: 3 of 150,000 users have it, so it counts
//                 more."
//
// The starting point first, then each field in Field order (a blank one
// too, at 0), then each named adjustment of PairScore: the weights add up
// to the score. A field's words come from its rule (its level's meaning,
// what it holds, what a household shares in it); its numbers from the
// model (m, and u or u in one household, whichever weighed it); an
// adjustment's from what it counted.
struct Reason {
  std::string label;           // "start", "name exact", ..., "rarity"
  std::optional<Field> field;  // the field a field's reason is of
  int tenths;
  std::string words;
};
std::vector<Reason> Reasons(const PairFacts& pair);

// The score as odds as well as a probability: "Odds of about 77 million
// to 1 that both records are one person (probability 1.000000)."
std::string ResultWords(int32_t score_tenths);

// A share of pairs as a person reads it: from 10% on as a percentage
// ("97%", "more than 99%", "all"), below as one in a number of two figures
// ("1 in 33", "1 in 4,000"), or "none".
std::string ShareWords(double share);
// Odds from a score in tenths: "77 million to 1", "1 to 3,000", "even".
std::string OddsWords(int32_t score_tenths);

// The lines of a pair, each reason wrapped under its line: the starting
// point ("start  -14.2"), each field's line, each named adjustment that is
// not 0 ("rarity  +1.2") and the result ("score  +12.3  probability
// 0.9998" and its odds): at most `width` columns each.
std::vector<std::string> ExplainLines(const PairFacts& pair, int width = 80);

// `words` cut at its blanks into lines of at most `width` columns, each
// after `indent` (a word longer than a line is cut).
std::vector<std::string> WrappedLines(std::string_view words,
                                      std::string_view indent, int width);

}  // namespace bbs

#endif  // BBS_DUPREVIEW_EXPLAIN_WORDS_H_
