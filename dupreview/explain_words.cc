#include "dupreview/explain_words.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "common/code_page_437.h"

namespace bbs {
namespace {

constexpr int kNameColumn = 10;  // "birthday  "

// A field's bytes as an explanation quotes them: without the blanks and
// zero bytes at either end.
std::string_view BareBytes(std::string_view bytes) {
  auto blank = [](char c) { return c == ' ' || c == '\0'; };
  while (!bytes.empty() && blank(bytes.front())) bytes.remove_prefix(1);
  while (!bytes.empty() && blank(bytes.back())) bytes.remove_suffix(1);
  return bytes;
}

// The number of characters of UTF-8 text (each a column: the glyphs of code
// page 437 are all one column wide).
int Columns(std::string_view text) {
  int columns = 0;
  for (unsigned char c : text) columns += (c & 0xC0) != 0x80;
  return columns;
}

// `text` cut to `columns` characters, the last of them "~" when cut.
std::string Shortened(const std::string& text, int columns) {
  if (Columns(text) <= columns) return text;
  if (columns <= 0) return "";
  std::string out;
  int taken = 0;
  for (size_t i = 0; i < text.size();) {
    size_t n = 1;
    while (i + n < text.size() &&
           (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) {
      ++n;
    }
    if (taken == columns - 1) break;
    out.append(text, i, n);
    ++taken;
    i += n;
  }
  return out + "~";
}

std::string Padded(std::string text, int columns) {
  while (Columns(text) < columns) text += ' ';
  return text;
}

}  // namespace

std::string WeightText(int tenths) {
  char out[24];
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
  // Line 2 with something on both sides is blank where one holds its
  // record's name again: the name is weighed as the name.
  bool name_again = field == Field::kLine2 && level == Level::kBlank &&
                    a != "(blank)" && b != "(blank)";
  bool agree = (level != Level::kDifferent && level != Level::kBlank) ||
               (name_again && a == b);
  std::string between = agree ? " = " : " / ";
  std::string tail = "  " + std::string(LevelName(level)) +
                     (name_again ? " (the name again)" : "") + "  " +
                     WeightText(weight_tenths);
  int room = width - kNameColumn - Columns(between) - Columns(tail);
  int ca = Columns(a), cb = Columns(b);
  if (ca + cb > room) {
    // The shorter value keeps what it needs up to half the room.
    int half = room / 2;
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

namespace {

// What the address block's state says, with two blanks after it: "street,
// phone and line4 changed together  ".
std::string AddressWords(const Comparison& comparison) {
  std::string changed = ChangedTogether(BlockStateOf(comparison));
  return changed.empty() ? "" : changed + "  ";
}

}  // namespace

std::vector<std::string> ExplainLines(const RawFields& fresh,
                                      const RawFields& old,
                                      const Comparison& comparison,
                                      const PairScore& score, int width) {
  std::vector<std::string> lines;
  for (Field field : kFields) {
    lines.push_back(FieldLine(field, fresh, old, comparison[field],
                              score.weight(field), width));
  }
  if (score.address != 0) {
    lines.push_back(Padded("address block", 16) + AddressWords(comparison) +
                    WeightText(score.address));
  }
  if (score.term_frequency != 0) {
    lines.push_back(Padded("term frequency", 16) +
                    WeightText(score.term_frequency));
  }
  lines.push_back(Padded("prior", 16) + WeightText(score.prior));
  char probability[32];
  std::snprintf(probability, sizeof probability, "%.4f", score.probability());
  lines.push_back(Padded("score", 16) + WeightText(score.score) +
                  "  probability " + probability);
  return lines;
}

std::vector<WaterfallStep> Waterfall(const Comparison& comparison,
                                     const PairScore& score) {
  std::vector<WaterfallStep> steps;
  steps.push_back({"prior", score.prior});
  for (Field field : kFields) {
    steps.push_back({std::string(FieldName(field)) + " " +
                         std::string(LevelName(comparison[field])),
                     score.weight(field)});
  }
  std::string changed = ChangedTogether(BlockStateOf(comparison));
  steps.push_back({"address block" + (changed.empty() ? "" : ": " + changed),
                   score.address});
  steps.push_back({"term frequency", score.term_frequency});
  return steps;
}

}  // namespace bbs
