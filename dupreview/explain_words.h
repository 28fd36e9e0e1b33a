// A pair's comparison in plain words: one line per field for the text
// report and explain, and the labelled steps of the page's waterfall chart.
//
//   name      BOB SMITH = ROBERT SMITH  nickname  +6.2
//   birthday  03/14/62 = 03/14/62  exact  +7.1
//   street    123 MAIN ST / 9 ELM RD  different  -3.4
//   phone     (blank) / 217-555-0199  blank  0.0
//
// The values are the stored bytes without surrounding blanks, as UTF-8 from
// code page 437 (control bytes shown as their glyphs, so no line can drive
// a terminal); `=` stands between values that agree at any level but
// `different`, `/` otherwise. A line is cut to fit 80 columns: long values
// are shortened with "~" so that the level and the weight always show.
#ifndef BBS_DUPREVIEW_EXPLAIN_WORDS_H_
#define BBS_DUPREVIEW_EXPLAIN_WORDS_H_

#include <string>
#include <vector>

#include "dupreview/compare.h"
#include "dupreview/model.h"
#include "dupreview/person.h"

namespace bbs {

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

// The lines of a pair: each field's, then the address block's correction
// when it is not 0 ("address block   street, phone and line4 changed
// together  +4.2"), "term frequency  +1.2" when
// that term is not 0, then "prior  -14.2" and "score  12.3  probability
// 0.9998".
std::vector<std::string> ExplainLines(const RawFields& fresh,
                                      const RawFields& old,
                                      const Comparison& comparison,
                                      const PairScore& score, int width = 80);

// One step of the waterfall: "prior", "name exact", ..., "term frequency".
struct WaterfallStep {
  std::string label;
  int tenths;
};
// The prior, each field's level and weight (blank fields too, at 0), the
// address block's correction ("address block", or "address block: street,
// phone and line4 changed together"), and the term frequency term: the weights
// add up to score.score.
std::vector<WaterfallStep> Waterfall(const Comparison& comparison,
                                     const PairScore& score);

}  // namespace bbs

#endif  // BBS_DUPREVIEW_EXPLAIN_WORDS_H_
