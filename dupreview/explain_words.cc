/*
 * Turns a compared and scored pair into words: the two values of each field, the weight it got and
 * a sentence on why. Reasons makes the list in a fixed order, the start, the fields, then the
 * adjustments, and picks the words by level and by the numbers the scorer reports. ExplainLines
 * relies on that order: it sets a line with the weight over each reason, wraps the words below it
 * and ends with the score. Scores are powers of two in tenths, which the odds helpers turn into
 * rounded numbers. Widths are counted in UTF-8 characters, not bytes.
 */
#include "dupreview/explain_words.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "common/code_page_437.h"
#include "dupreview/address_block.h"
#include "dupreview/review_numbers.h"

namespace bbs {
namespace {

// Also the indent of the reasons, so that they line up under the values.
constexpr int kNameColumn = 10;  // "birthday  "

// A field's bytes as an explanation quotes them: without the blanks and
// zero bytes at either end.
std::string_view BareBytes(std::string_view bytes) {
  auto blank = [](char c) { return c == ' ' || c == '\0'; };
  while (!bytes.empty() && blank(bytes.front())) bytes.remove_prefix(1);
  while (!bytes.empty() && blank(bytes.back())) bytes.remove_suffix(1);
  // The result points into the bytes passed in and is valid only as long as they are. Blanks
  // between words stay.
  return bytes;
}

// The number of characters of UTF-8 text (each a column: the glyphs of code
// page 437 are all one column wide).
int Columns(std::string_view text) {
  int columns = 0;
  // A UTF-8 byte of the form 10xxxxxx continues a character, so counting the other bytes counts
  // characters.
  for (unsigned char c : text) columns += (c & 0xC0) != 0x80;
  return columns;
}

// `text` cut to `columns` characters, the last of them "~" when cut.
std::string Shortened(const std::string& text, int columns) {
  // Text that fits comes back without a "~". ROBERT cut to 4 columns is "ROB~", cut to 1 just "~".
  if (Columns(text) <= columns) return text;
  if (columns <= 0) return "";
  std::string out;
  int taken = 0;
  for (size_t i = 0; i < text.size();) {
    // n becomes the length in bytes of the character at i, which is then taken whole or not at
    // all.
    size_t n = 1;
    while (i + n < text.size() &&
           (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) {
      ++n;
    }
    // One column is kept for the "~". The text is known to be too long here, so this is reached
    // before the text ends.
    if (taken == columns - 1) break;
    out.append(text, i, n);
    ++taken;
    i += n;
  }
  return out + "~";
}

// Text already as wide or wider is returned as it is, not cut.
std::string Padded(std::string text, int columns) {
  while (Columns(text) < columns) text += ' ';
  return text;
}

// `value` rounded to two significant figures: 4,321 is 4,300.
double TwoFigures(double value) {
  // Written as a negation so that a NaN gives 1 as well, and log10 below never sees zero or a
  // negative number.
  if (!(value >= 1)) return 1;
  // The scale is the place of the second figure: for 4,321 the log is 3.6, its floor 3, so the
  // scale is 100 and 43.21 rounds to 43.
  double scale = std::pow(10.0, std::floor(std::log10(value)) - 1);
  return std::max(1.0, std::round(value / scale) * scale);
}

// Odds of `value` to 1 in words: "1.4", "4,000", "77 million".
std::string OddsNumber(double value) {
  // From 9.95 on, one decimal would round to "10.0"; such values go on as whole numbers, so 9.97
  // reads "10".
  if (value < 9.95) return Fixed(value, 1);
  if (value < 1e6) return Grouped(uint64_t(TwoFigures(value)));
  static constexpr std::pair<double, std::string_view> kScales[] = {
      {1e15, "million billion"},
      {1e12, "trillion"},
      {1e9, "billion"},
      {1e6, "million"}};
  // Must come before the table, whose top row would otherwise take these values too.
  if (value >= 1e18) return "more than 1,000 million billion";
  // The rows run from the largest down, so the first that fits is the right one: 77,300,000 rounds
  // to 77,000,000 and gives "77 million".
  for (const auto& [scale, word] : kScales) {
    if (value >= scale) {
      double figures = TwoFigures(value) / scale;
      return (figures < 10 ? Fixed(figures, 1) : Fixed(figures, 0)) + " " +
             std::string(word);
    }
  }
  return Grouped(uint64_t(value));
}

// "88% of pairs of X", "1 in 20,000 X": a share of `pairs`.
std::string ShareOf(double share, std::string_view pairs) {
  std::string words = ShareWords(share);
  // "1 in 40" and "all" stand right before the noun; a percentage or "none" needs "of".
  bool counted = words.starts_with("1 in ") || words == "all";
  return words + (counted ? " " : " of ") + std::string(pairs);
}

std::string Capitalised(std::string_view words) {
  std::string text(words);
  // Flipping bit 0x20 makes an ASCII small letter a capital; the test before it keeps other
  // characters from being changed.
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] ^= 0x20;
  return text;
}

// "Odds of about 4,000 to 1 that both records are one person".
std::string OddsSentence(int32_t score_tenths) {
  // 2 to the power 0 is 1, and "1.0 to 1" would read badly.
  if (score_tenths == 0) return "Even odds that both records are one person";
  return "Odds of about " + OddsWords(score_tenths) +
         " that both records are one person";
}

std::string StartWords(int32_t prior_tenths) {
  double share = ProbabilityOfScore(prior_tenths);
  // The verb follows the wording of the share: "1 in 40 pairs is", but "12% of pairs are".
  return "Before looking at any field: about " +
         ShareOf(share, "pairs of this board") + " " +
         (ShareWords(share).starts_with("1 in ") ? "is" : "are") +
         " one person.";
}

// "the new record's birthday is blank", or what its rule says of a value
// that is not blank yet has nothing to compare: "... is not a date".
std::string SideWords(Field field, std::string_view side, const RawFields& raw,
                      const Person& person) {
  const FieldRule& rule = RuleOf(field);
  std::string whose =
      "the " + std::string(side) + " record's " + std::string(rule.holds);
  // Tested first: a field with nothing to show is simply blank, and the cases below speak of a
  // value that is there.
  if (Shown(field, raw, ", ") == "(blank)") return whose + " is blank";
  if (field == Field::kLine2 && person.line2.repeats_name) {
    return whose + " holds the record's name again, which the name weighs";
  }
  // The record is compared with itself: a usable value would agree with itself, so kBlank means
  // the rule finds nothing in it to compare.
  if (rule.compare(person, person) == Level::kBlank) {
    return whose + " " + std::string(rule.unusable);
  }
  // Empty tells BlankWords that this side is not the cause.
  return "";
}

// Names the side or sides at fault, the new record first. If neither side gives a cause, the
// sentence does without one.
std::string BlankWords(const PairFacts& pair, Field field) {
  std::string fresh = SideWords(field, "new", pair.fresh_raw, pair.fresh);
  std::string old = SideWords(field, "old", pair.old_raw, pair.old);
  std::string why = fresh.empty() ? old
                    : old.empty() ? fresh
                                  : fresh + " and " + old;
  return "Nothing to compare" + (why.empty() ? "" : ": " + why) +
         ", so it counts neither way.";
}

// Why a pair at one address or on one phone weighs `field` by u among the
// people of one household: "both live at one address, and a household
// shares a family name".
std::string HouseholdWords(const PairFacts& pair, Field field) {
  // Called for pairs weighed as one household. A pair with both the address and the phone in
  // common is explained by the address.
  return std::string(AtOneAddress(pair.comparison)
                         ? "both live at one address"
                         : "both have one phone number") +
         ", and a household shares " +
         std::string(RuleOf(field).shared_at_home);
}

std::string LevelWords(const PairFacts& pair, Field field) {
  Level level = pair.comparison[field];
  // SharesOf reports the shares behind the weight and whether u was taken among households, so the
  // words quote the numbers that were used.
  const Scorer::Shares shares = pair.scorer.SharesOf(field, pair.comparison);
  const bool household = shares.household;
  std::string words =
      Capitalised(LevelMeaning(field, level)) + ": seen in " +
      ShareOf(shares.m, "pairs of one person's records") + ", and in " +
      ShareOf(shares.u,
              household ? "pairs of people in one household" : "random pairs") +
      ".";
  if (household) {
    // Sizes are compared without their sign, as a weight against can shrink or grow too: 7.1 that
    // becomes 3.0 "counts less", and so does -3.4 that becomes -1.2. Equal sizes need no remark.
    int any = std::abs(pair.scorer.Weight(field, level, false));
    int here = std::abs(pair.scorer.Weight(field, level, true));
    if (here != any) {
      words += std::string(here < any ? " Counts less" : " Counts more") +
               ": " + HouseholdWords(pair, field) + ".";
    }
  }
  return words;
}

// "a rare name: 3 of 150,000 users have it, so it counts more", `verbs`
// said of one holder and of more.
std::string TermWords(std::string_view what,
                      std::pair<std::string_view, std::string_view> verbs,
                      uint32_t holders, double records, double bits) {
  // The sign of bits decides both the adjective and the ending, so the two cannot contradict each
  // other; 0 falls on the rare side.
  return std::string(bits >= 0 ? "a rare " : "a common ") + std::string(what) +
         ": " + Grouped(holders) + " of " +
         Counted(uint64_t(records), "user", "users") + " " +
         std::string(holders == 1 ? verbs.first : verbs.second) +
         ", so it counts " + (bits >= 0 ? "more" : "less");
}

std::string RarityWords(const PairFacts& pair) {
  TermParts terms = pair.scorer.Terms(pair.comparison, pair.fresh, pair.old);
  // With too few old records the counts are not used, so no holders may be quoted.
  if (!terms.used) {
    return "How rare a name or birthday is counts from " +
           Grouped(uint64_t(kLeastTermRecords)) +
           " old records on; this board has fewer.";
  }
  std::vector<std::string> parts;
  if (pair.comparison[Field::kName] == Level::kExact) {
    // The full name and the given name share name_holders and name_bits, so only one of the two is
    // worded. A given name without a holder is passed over.
    parts.push_back(TermWords("name", {"has it", "have it"}, terms.name_holders,
                              terms.records, terms.name_bits));
  } else if (terms.given_name && terms.name_holders > 0) {
    parts.push_back(TermWords("given name", {"has it", "have it"},
                              terms.name_holders, terms.records,
                              terms.name_bits));
  }
  if (pair.comparison[Field::kBirthday] == Level::kExact) {
    parts.push_back(TermWords("birthday", {"was born on it", "were born on it"},
                              terms.birthday_holders, terms.records,
                              terms.birthday_bits));
  }
  if (parts.empty()) {
    return "Neither name nor birthday is the same, so how rare they are does "
           "not count.";
  }
  // There are at most two parts, a name and a birthday; only the first starts the sentence.
  std::string words = Capitalised(parts[0]);
  if (parts.size() > 1) words += "; " + parts[1];
  // The two parts may add up to more than the score allows, and this tells the reader why the
  // weight shown is smaller than the counts suggest.
  if (std::abs(terms.name_bits + terms.birthday_bits) > kMostTermBits) {
    words += " (together at most " + Fixed(kMostTermBits, 1) + " either way)";
  }
  return words + ".";
}

// What the street, phone and lines say together: one move changes them
// all, so fields that changed together count as one change, and fields
// that agree together count as one agreement.
std::string AddressBlockWords(const PairFacts& pair) {
  const int state = BlockStateOf(pair.comparison);
  std::vector<std::string> changed;
  for (size_t i = 0; i < kBlockFields.size(); ++i) {
    // i is the field's place in kBlockFields, which is how SenseIn finds it in the state.
    if (SenseIn(state, i) == Sense::kDiffers) {
      changed.emplace_back(RuleOf(kBlockFields[i]).holds);
    }
  }
  const int tenths = pair.score.address;
  // The sentences further down speak of fields that changed together, so they need a correction
  // other than 0 and at least two changed fields.
  if (tenths == 0 || changed.size() < 2) {
    return "The street, phone and address lines are weighed field by field "
           "here: nothing to correct for fields that change together.";
  }
  std::string list = changed[0];
  for (size_t i = 1; i < changed.size(); ++i) {
    // The last item is joined by "and", those before it by commas: "a, b and c".
    list += (i + 1 == changed.size() ? " and " : ", ") + changed[i];
  }
  if (tenths > 0) {
    return Capitalised(list) +
           " all changed, as they do together when someone moves: counted "
           "as one change, not " +
           std::to_string(changed.size()) + ".";
  }
  return Capitalised(list) +
         " changed together less often among one person's records than the "
         "fields one by one suggest, so together they count a little more "
         "against.";
}

// The named adjustments of PairScore, each with the words of its reason:
// a new adjustment needs a row here and nothing else.
struct AdjustmentRule {
  std::string_view label;
  // A pointer to the member, so Reasons can read any adjustment out of a PairScore by its row.
  int16_t PairScore::*tenths;
  std::string (*words)(const PairFacts& pair);
};
// Reasons lists the adjustments in the order of these rows, after the fields.
constexpr AdjustmentRule kAdjustments[] = {
    {"address block", &PairScore::address, AddressBlockWords},
    {"rarity", &PairScore::term_frequency, RarityWords},
};

}  // namespace

std::string WeightText(int tenths) {
  char out[24];
  // The sign is written apart from the digits: -4 / 10 is 0 in whole numbers, so printing the
  // quotient would lose the minus of "-0.4".
  int whole = std::abs(tenths) / 10, tenth = std::abs(tenths) % 10;
  std::snprintf(out, sizeof out, "%s%d.%d",
                tenths > 0   ? "+"
                : tenths < 0 ? "-"
                             : "",
                whole, tenth);
  return out;
}

std::string ShownValue(Field field, const RawFields& raw) {
  return Shown(field, raw, " / ");
}

// Values are trimmed as bytes before they become UTF-8, since code page 437 bytes would otherwise
// be turned into glyphs at the ends. Callers test for the text "(blank)", so its spelling must
// stay the same here and there.
std::string Shown(Field field, const RawFields& raw, std::string_view between) {
  std::string shown;
  switch (field) {
    case Field::kName:
      shown = Cp437ToUtf8(BareBytes(raw.name));
      break;
    case Field::kBirthday:
      shown = Cp437ToUtf8(BareBytes(raw.birthday));
      break;
    case Field::kStreet:
      shown = Cp437ToUtf8(BareBytes(raw.street));
      break;
    case Field::kPhone:
      if (raw.registration) {
        // Holds the numbers already shown, with room for three. They are compared byte by byte
        // after trimming, so 555-0199 and 5550199 count as two numbers.
        std::array<std::string_view, 3> listed{};
        size_t count = 0;
        for (std::string_view phone : raw.phones) {
          phone = BareBytes(phone);
          // A number typed twice is shown once.
          if (phone.empty() ||
              std::find(listed.begin(), listed.begin() + ptrdiff_t(count),
                        phone) != listed.begin() + ptrdiff_t(count)) {
            continue;
          }
          listed[count++] = phone;
          if (!shown.empty()) shown += between;
          shown += Cp437ToUtf8(BareBytes(phone));
        }
      } else {
        // What was typed stays on show if there is no stored last four to replace it, even when it
        // holds no digit.
        shown = Cp437ToUtf8(BareBytes(raw.phones[0]));
        // The stored last four stand in for a phone without a digit.
        if (PhoneDigitsOf(raw.phones[0]).blank() &&
            !BareBytes(raw.phones[1]).empty()) {
          shown = Cp437ToUtf8(BareBytes(raw.phones[1]));
        }
      }
      break;
    case Field::kLine2:
      shown = Cp437ToUtf8(BareBytes(raw.line2));
      break;
    case Field::kLine4:
      shown = Cp437ToUtf8(BareBytes(raw.line4));
      break;
  }
  return shown.empty() ? "(blank)" : shown;
}

std::string FieldLine(Field field, const RawFields& fresh, const RawFields& old,
                      Level level, int weight_tenths, int width) {
  // A registration's numbers are listed with commas: the slash stands
  // between the two records' values.
  std::string a = Shown(field, fresh, ", "), b = Shown(field, old, ", ");
  // Line 2 with something on both sides is blank where both hold their
  // record's name again: the name is weighed as the name.
  bool name_again = field == Field::kLine2 && level == Level::kBlank &&
                    a != "(blank)" && b != "(blank)";
  // A blank level does not count as agreement, except where both lines repeat the name and read
  // the same.
  bool agree = (level != Level::kDifferent && level != Level::kBlank) ||
               (name_again && a == b);
  std::string between = agree ? " = " : " / ";
  std::string tail = "  " + std::string(LevelName(level)) +
                     (name_again ? " (the name again)" : "") + "  " +
                     WeightText(weight_tenths);
  // The level and weight are measured first and the values get what is left: at width 80, " = "
  // and "  nickname  +11.6" leave 50 columns.
  int room = width - kNameColumn - Columns(between) - Columns(tail);
  int ca = Columns(a), cb = Columns(b);
  if (ca + cb > room) {
    // The shorter value keeps what it needs up to half the room.
    int half = room / 2;
    // With room 50, values of 10 and 45 columns become 10 and 40; two of 30 columns become 25
    // each. When room is odd, the second value gets the extra column.
    if (ca <= half) {
      b = Shortened(b, room - ca);
    } else if (cb <= half) {
      a = Shortened(a, room - cb);
    } else {
      a = Shortened(a, half);
      b = Shortened(b, room - half);
    }
  }
  return Padded(std::string(FieldName(field)), kNameColumn) + a + between + b +
         tail;
}

PairFacts FactsOf(const PairView& pair, const Scorer& scorer) {
  // PairFacts holds references only, so the pair and the scorer must outlive it.
  return PairFacts{pair.fresh_raw,  pair.old_raw,    pair.fresh_person,
                   pair.old_person, pair.comparison, pair.score,
                   scorer};
}

std::string ShareWords(double share) {
  // Catches NaN too, which would otherwise reach the division at the end.
  if (!(share > 0)) return "none";
  if (share >= 1) return "all";
  // From 0.995 on, rounding would print "100%" for a share that is not all.
  if (share >= 0.995) return "more than 99%";
  // 0.095 is where rounding first gives 10%. Below it the share is inverted: 0.03 is 1 in 33.3,
  // shown as "1 in 33".
  if (share >= 0.095) return std::to_string(std::lround(share * 100)) + "%";
  return "1 in " + Grouped(uint64_t(TwoFigures(1 / share)));
}

std::string OddsWords(int32_t score_tenths) {
  if (score_tenths == 0) return "even";
  // Ten tenths double the odds: 120 is 2 to the 12th, 4,096, shown as "4,100 to 1", and -120 gives
  // "1 to 4,100". The size is taken first, so OddsNumber gets 1 or more.
  std::string odds = OddsNumber(std::exp2(std::abs(score_tenths) / 10.0));
  return score_tenths > 0 ? odds + " to 1" : "1 to " + odds;
}

std::string ResultWords(int32_t score_tenths) {
  return OddsSentence(score_tenths) + " (probability " +
         ProbabilityText(ProbabilityOfScore(score_tenths)) + ").";
}

std::vector<Reason> Reasons(const PairFacts& pair) {
  std::vector<Reason> reasons;
  // The start has no field, which is how ExplainLines tells it from the fields' reasons.
  reasons.push_back(
      {"start", std::nullopt, pair.score.prior, StartWords(pair.score.prior)});
  for (Field field : kFields) {
    Level level = pair.comparison[field];
    reasons.push_back(
        {std::string(FieldName(field)) + " " + std::string(LevelName(level)),
         field, pair.score.weight(field),
         level == Level::kBlank ? BlankWords(pair, field)
                                : LevelWords(pair, field)});
  }
  for (const AdjustmentRule& rule : kAdjustments) {
    // An adjustment of 0 is listed too, so the positions do not depend on the pair; ExplainLines
    // leaves it out.
    reasons.push_back({std::string(rule.label), std::nullopt,
                       pair.score.*rule.tenths, rule.words(pair)});
  }
  return reasons;
}

std::vector<std::string> WrappedLines(std::string_view words,
                                      std::string_view indent, int width) {
  std::vector<std::string> lines;
  // At least 10 columns are kept for words, even where a wide indent then makes lines longer than
  // width.
  const int room = std::max(width - Columns(indent), 10);
  std::string line;
  // Adds nothing for an empty line, so it can be called at any point without leaving a bare
  // indent.
  auto flush = [&] {
    if (!line.empty()) lines.push_back(std::string(indent) + line);
    line.clear();
  };
  size_t start = 0;
  while (start < words.size()) {
    size_t end = words.find(' ', start);
    if (end == std::string_view::npos) end = words.size();
    std::string word(words.substr(start, end - start));
    start = end + 1;
    // Two blanks in a row give an empty word; skipping it leaves one blank between words.
    if (word.empty()) continue;
    // The line so far goes out first, so the pieces of a long word follow it in order. What is
    // left of the word fits a line and joins the words after it.
    while (Columns(word) > room) {
      flush();
      std::string head = Shortened(word, room + 1);
      head.pop_back();  // the "~": the word goes on, on the next line
      lines.push_back(std::string(indent) + head);
      word.erase(0, head.size());
    }
    // The 1 is the blank that would join the word to the line.
    if (!line.empty() && Columns(line) + 1 + Columns(word) > room) flush();
    line += (line.empty() ? "" : " ") + word;
  }
  flush();
  return lines;
}

std::vector<std::string> ExplainLines(const PairFacts& pair, int width) {
  std::vector<std::string> lines;
  const std::string indent(kNameColumn, ' ');
  auto add = [&](const std::string& head, const Reason& reason) {
    lines.push_back(head);
    for (std::string& line : WrappedLines(reason.words, indent, width)) {
      lines.push_back(std::move(line));
    }
  };
  // One list serves both loops below, so each line and its words come from the same reason.
  std::vector<Reason> reasons = Reasons(pair);
  add(Padded("start", 16) + WeightText(pair.score.prior), reasons.front());
  for (const Reason& reason : reasons) {
    // Skips the start, already written, and the adjustments, which follow in their own loop.
    if (!reason.field) continue;
    Field field = *reason.field;
    add(FieldLine(field, pair.fresh_raw, pair.old_raw, pair.comparison[field],
                  reason.tenths, width),
        reason);
  }
  // The adjustments begin after the start and the kFieldCount fields; a change to the order in
  // Reasons must be made here too.
  for (size_t i = 1 + kFieldCount; i < reasons.size(); ++i) {
    if (reasons[i].tenths == 0) continue;
    add(Padded(reasons[i].label, 16) + WeightText(reasons[i].tenths),
        reasons[i]);
  }
  // The result is not among the reasons, so one is made up here to give its odds the same layout.
  add(Padded("score", 16) + WeightText(pair.score.score) + "  probability " +
          ProbabilityText(pair.score.probability()),
      Reason{"score", std::nullopt, pair.score.score,
             OddsSentence(pair.score.score) + "."});
  return lines;
}

}  // namespace bbs
