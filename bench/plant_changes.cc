#include "bench/plant_changes.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace bbs {
namespace {

enum class Field { kName, kBirthday, kPhone, kStreet, kLine2, kLine4 };
constexpr int kFieldCount = 6;
const char* const kFieldNames[] = {"name",   "birthday", "phone",
                                   "street", "line2",    "line4"};

struct Kind {
  Field field;
  const char* name;
  double weight;  // within the field
  // Acts on the pieces (and is made before the typing slips, which act on
  // the text).
  bool on_pieces;
};
const Kind kKinds[] = {
    {Field::kName, "key-typo", 1, false},
    {Field::kName, "dropped-letter", 1, false},
    {Field::kName, "doubled-letter", 1, false},
    {Field::kName, "swapped-letters", 1, false},
    {Field::kName, "names-swapped", 1, true},
    {Field::kName, "nickname", 1, true},
    {Field::kName, "case-punctuation", 1, true},
    {Field::kBirthday, "swapped-digits", 1, false},
    {Field::kBirthday, "digit-typo", 1, false},
    {Field::kBirthday, "day-month-swapped", 1, true},
    {Field::kBirthday, "year-one-off", 1, true},
    {Field::kBirthday, "blank", 1, true},
    {Field::kBirthday, "punctuation", 1, true},
    {Field::kPhone, "swapped-digits", 1, false},
    {Field::kPhone, "digit-typo", 1, false},
    {Field::kPhone, "new-phone", 1, true},
    {Field::kPhone, "blank", 1, true},
    {Field::kPhone, "punctuation", 1, true},
    {Field::kStreet, "name-typo", 1, false},
    {Field::kStreet, "number-typo", 1, false},
    {Field::kStreet, "abbreviation", 1, true},
    {Field::kStreet, "new-street", 1, true},
    {Field::kStreet, "blank", 1, true},
    {Field::kStreet, "case-punctuation", 1, true},
    {Field::kLine2, "case-punctuation", 1, true},
    {Field::kLine2, "blank", 1, true},
    {Field::kLine4, "digit-typo", 1, false},
    {Field::kLine4, "blank", 1, true},
};
constexpr int kKindCount = int(sizeof kKinds / sizeof kKinds[0]);
const double kFieldWeights[kFieldCount] = {30, 20, 20, 20, 5, 5};

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// The keys beside each letter of a QWERTY keyboard.
const char* KeysBeside(char letter) {
  static const char* const kBeside[26] = {
      "QWSZ",   "VGHN", "XDFV",   "SERFCX", "WSDR",   "DRTGVC", "FTYHBV",
      "GYUJNB", "UJKO", "HUIKMN", "JIOLM",  "KOP",    "NJK",    "BHJM",
      "IKLP",   "OL",   "WA",     "EDFT",   "AWEDXZ", "RFGY",   "YHJI",
      "CFGB",   "QASE", "ZSDC",   "TGHU",   "ASX"};
  return kBeside[Upper(letter) - 'A'];
}

// A digit one key away on the number row.
char DigitBeside(char digit, Random& random) {
  if (digit == '0') return '9';
  if (digit == '1') return '2';
  return char(digit + (random.Chance(0.5) ? 1 : -1));
}

// Positions of letters that sit in a word of at least `min_word` letters.
std::vector<size_t> LetterPositions(const std::string& text, size_t min_word) {
  std::vector<size_t> positions;
  for (size_t i = 0; i < text.size();) {
    size_t j = i;
    while (j < text.size() && IsLetter(text[j])) ++j;
    if (j - i >= min_word) {
      for (size_t k = i; k < j; ++k) positions.push_back(k);
    }
    i = j == i ? i + 1 : j;
  }
  return positions;
}

template <typename T>
const T& PickOf(const std::vector<T>& list, Random& random) {
  return list[size_t(random.Below(int(list.size())))];
}

// The slips of a typist, on the text: each returns false where the text has
// no place for it.
bool KeyTypo(std::string& text, Random& random) {
  std::vector<size_t> at = LetterPositions(text, 2);
  if (at.empty()) return false;
  size_t i = PickOf(at, random);
  const char* keys = KeysBeside(text[i]);
  char key = keys[random.Below(int(std::strlen(keys)))];
  bool lower = text[i] >= 'a' && text[i] <= 'z';
  text[i] = lower ? char(key - 'A' + 'a') : key;
  return true;
}

bool DroppedLetter(std::string& text, Random& random) {
  std::vector<size_t> at = LetterPositions(text, 3);
  if (at.empty()) return false;
  text.erase(PickOf(at, random), 1);
  return true;
}

bool DoubledLetter(std::string& text, Random& random) {
  std::vector<size_t> at = LetterPositions(text, 2);
  if (at.empty()) return false;
  size_t i = PickOf(at, random);
  text.insert(i, 1, text[i]);
  return true;
}

bool SwappedLetters(std::string& text, Random& random) {
  std::vector<size_t> at;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (IsLetter(text[i]) && IsLetter(text[i + 1]) && text[i] != text[i + 1]) {
      at.push_back(i);
    }
  }
  if (at.empty()) return false;
  size_t i = PickOf(at, random);
  std::swap(text[i], text[i + 1]);
  return true;
}

// Digits within [from, to) of the text.
bool DigitTypo(std::string& text, Random& random, size_t from = 0,
               size_t to = std::string::npos) {
  std::vector<size_t> at;
  for (size_t i = from; i < std::min(to, text.size()); ++i) {
    if (IsDigit(text[i])) at.push_back(i);
  }
  if (at.empty()) return false;
  size_t i = PickOf(at, random);
  text[i] = DigitBeside(text[i], random);
  return true;
}

bool SwappedDigits(std::string& text, Random& random, size_t from = 0,
                   size_t to = std::string::npos) {
  std::vector<size_t> at;
  for (size_t i = from; i + 1 < std::min(to, text.size()); ++i) {
    if (IsDigit(text[i]) && IsDigit(text[i + 1]) && text[i] != text[i + 1]) {
      at.push_back(i);
    }
  }
  if (at.empty()) return false;
  size_t i = PickOf(at, random);
  std::swap(text[i], text[i + 1]);
  return true;
}

bool LetterSlip(std::string& text, Random& random) {
  switch (random.Below(4)) {
    case 0:
      return KeyTypo(text, random);
    case 1:
      return DroppedLetter(text, random);
    case 2:
      return DoubledLetter(text, random);
    default:
      return SwappedLetters(text, random);
  }
}

bool IsBlank(const PlantedPerson& p, Field field) {
  switch (field) {
    case Field::kName:
      return false;
    case Field::kBirthday:
      return p.birthday_blank;
    case Field::kPhone:
      return p.phone_blank;
    case Field::kStreet:
      return p.street_blank;
    case Field::kLine2:
      return p.line2_blank;
    case Field::kLine4:
      return p.line4_blank;
  }
  return false;
}

void Blank(PlantedPerson& p, Field field) {
  switch (field) {
    case Field::kName:
      break;
    case Field::kBirthday:
      p.birthday_blank = true;
      break;
    case Field::kPhone:
      p.phone_blank = true;
      break;
    case Field::kStreet:
      p.street_blank = true;
      break;
    case Field::kLine2:
      p.line2_blank = true;
      break;
    case Field::kLine4:
      p.line4_blank = true;
      break;
  }
}

// A typing of the same words that gives another text, or false.
bool Retyped(Typing& typing, const std::string& before,
             std::string (*text)(const PlantedPerson&), PlantedPerson& p,
             Random& random) {
  Typing was = typing;
  std::vector<Typing> others;
  for (Typing t :
       {Typing::kUpper, Typing::kTitle, Typing::kLower, Typing::kPunctuated}) {
    typing = t;
    if (t != was && text(p) != before) others.push_back(t);
  }
  typing = was;
  if (others.empty()) return false;
  typing = PickOf(others, random);
  return true;
}

// The changes that act on the pieces.
bool ChangePieces(const Kind& kind, PlantedPerson& p, People& people,
                  Random& random) {
  std::string_view name = kind.name;
  if (name == "blank") {
    Blank(p, kind.field);
    return true;
  }
  switch (kind.field) {
    case Field::kName:
      if (name == "names-swapped") {
        if (p.family.empty()) return false;
        p.family_first = !p.family_first;
        return true;
      }
      if (name == "nickname") {
        if (p.family.empty()) return false;
        std::string other = OtherFormOfName(p.given, random);
        if (other.empty()) return false;
        p.given = other;
        return true;
      }
      {
        // Case and punctuation: another typing, or O'BRIEN without its
        // apostrophe.
        std::string before = NameText(p);
        size_t apostrophe = p.family.find('\'');
        if (apostrophe != std::string::npos && random.Chance(0.5)) {
          p.family.erase(apostrophe, 1);
          return true;
        }
        return Retyped(p.name_typing, before, NameText, p, random);
      }
    case Field::kBirthday:
      if (name == "day-month-swapped") {
        if (p.day > 12 || p.day == p.month) return false;
        std::swap(p.day, p.month);
        return true;
      }
      if (name == "year-one-off") {
        p.year += random.Chance(0.5) ? 1 : -1;
        return true;
      }
      if (name == "punctuation") {
        int was = p.birthday_style;
        std::string before = BirthdayText(p);
        for (int i = 0; i < 8 && BirthdayText(p) == before; ++i) {
          p.birthday_style = random.Below(3);
        }
        if (BirthdayText(p) != before) return true;
        p.birthday_style = was;
        return false;
      }
      return false;
    case Field::kPhone:
      if (name == "new-phone") {
        people.NewPhone(p);
        return true;
      }
      if (name == "punctuation") {
        int was = p.phone_style;
        do {
          p.phone_style = random.Below(kPhoneStyles);
        } while (p.phone_style == was);
        return true;
      }
      return false;
    case Field::kStreet:
      if (name == "new-street") {
        std::string before = StreetText(p);
        people.NewStreet(p);
        return StreetText(p) != before;
      }
      if (name == "abbreviation") {
        if (p.suffix < 0) return false;  // a box has none
        if (!p.direction.empty() && random.Chance(0.3)) {
          static const char* const kLong[] = {"NORTH", "SOUTH", "EAST", "WEST"};
          static const char kShort[] = "NSEW";
          if (p.direction.size() == 1) {
            p.direction = kLong[std::strchr(kShort, p.direction[0]) - kShort];
          } else {
            p.direction = p.direction.substr(0, 1);
          }
          return true;
        }
        p.suffix_long = !p.suffix_long;
        return true;
      }
      return Retyped(p.street_typing, StreetText(p), StreetText, p, random);
    case Field::kLine2: {
      if (random.Chance(0.5)) {
        p.line2_comma = !p.line2_comma;
        return true;
      }
      return Retyped(p.line2_typing, Line2Text(p), Line2Text, p, random);
    }
    case Field::kLine4:
      return false;
  }
  return false;
}

// The slips that act on the text.
bool ChangeText(const Kind& kind, const PlantedPerson& p, PlantedFields& f,
                Random& random) {
  std::string_view name = kind.name;
  switch (kind.field) {
    case Field::kName:
      if (name == "key-typo") return KeyTypo(f.name, random);
      if (name == "dropped-letter") return DroppedLetter(f.name, random);
      if (name == "doubled-letter") return DoubledLetter(f.name, random);
      return SwappedLetters(f.name, random);
    case Field::kBirthday: {
      // Within one of MM, DD or YY: the digits between separators.
      std::vector<std::pair<size_t, size_t>> parts;
      for (size_t i = 0; i < f.birthday.size();) {
        size_t j = i;
        while (j < f.birthday.size() && IsDigit(f.birthday[j])) ++j;
        if (j > i) parts.emplace_back(i, j);
        i = j == i ? i + 1 : j;
      }
      if (parts.empty()) return false;
      if (name == "digit-typo") {
        auto [from, to] = PickOf(parts, random);
        return DigitTypo(f.birthday, random, from, to);
      }
      std::vector<std::pair<size_t, size_t>> swappable;
      for (auto [from, to] : parts) {
        std::string copy = f.birthday;
        Random probe(0);
        if (SwappedDigits(copy, probe, from, to))
          swappable.emplace_back(from, to);
      }
      if (swappable.empty()) return false;
      auto [from, to] = PickOf(swappable, random);
      return SwappedDigits(f.birthday, random, from, to);
    }
    case Field::kPhone:
      if (name == "digit-typo") return DigitTypo(f.phone, random);
      return SwappedDigits(f.phone, random);
    case Field::kStreet: {
      if (name == "name-typo") {
        // On the words after the house number.
        size_t from = p.house.empty() ? 0 : p.house.size();
        std::string head = f.street.substr(0, from);
        std::string rest = f.street.substr(from);
        if (!LetterSlip(rest, random)) return false;
        f.street = head + rest;
        return true;
      }
      size_t end = 0;
      while (end < f.street.size() && IsDigit(f.street[end])) ++end;
      if (end == 0) return DigitTypo(f.street, random);  // a box number
      if (end >= 2 && random.Chance(0.5) &&
          SwappedDigits(f.street, random, 0, end)) {
        return true;
      }
      return DigitTypo(f.street, random, 0, end);
    }
    case Field::kLine2:
      return false;
    case Field::kLine4:
      return DigitTypo(f.line4, random, 0, 5);
  }
  return false;
}

int DrawKind(Random& random) {
  int field =
      random.Weighted({kFieldWeights[0], kFieldWeights[1], kFieldWeights[2],
                       kFieldWeights[3], kFieldWeights[4], kFieldWeights[5]});
  std::vector<int> kinds;
  for (int k = 0; k < kKindCount; ++k) {
    if (int(kKinds[k].field) == field) kinds.push_back(k);
  }
  return PickOf(kinds, random);
}

}  // namespace

PlantedFields FieldsOf(const PlantedPerson& p) {
  return {NameText(p),  BirthdayText(p), StreetText(p),
          PhoneText(p), Line2Text(p),    Line4Text(p)};
}

ChangedCopy ChangedCopyOf(const PlantedPerson& original, Level level,
                          People& people, Random& random) {
  for (int attempt = 0;; ++attempt) {
    ChangedCopy copy;
    PlantedPerson& p = copy.person;
    p = original;
    std::vector<std::string> log;
    if (level == Level::kHeavy) {
      for (Field field : {Field::kBirthday, Field::kStreet, Field::kPhone,
                          Field::kLine2, Field::kLine4}) {
        if (!IsBlank(p, field) && random.Chance(0.05)) {
          Blank(p, field);
          log.push_back(std::string(kFieldNames[int(field)]) + ":extra-blank");
        }
      }
    }
    // Draw the changes: kinds that act on the pieces are made first, the
    // slips on the text after.
    int wanted = level == Level::kLight ? 1 : 3;
    int per_field[kFieldCount] = {};
    std::vector<int> drawn;
    for (int tries = 0; int(drawn.size()) < wanted && tries < 1000; ++tries) {
      int k = DrawKind(random);
      const Kind& kind = kKinds[k];
      int field = int(kind.field);
      if (IsBlank(p, kind.field) || per_field[field] >= 2 ||
          std::find(drawn.begin(), drawn.end(), k) != drawn.end() ||
          (std::string_view(kind.name) == "blank" && per_field[field] > 0)) {
        continue;
      }
      // A field blanked takes no other change.
      bool blanked = false;
      for (int d : drawn) {
        blanked |= int(kKinds[d].field) == field &&
                   std::string_view(kKinds[d].name) == "blank";
      }
      if (blanked) continue;
      if (kind.on_pieces) {
        PlantedPerson before = p;
        if (!ChangePieces(kind, p, people, random)) {
          p = before;
          continue;
        }
      }
      drawn.push_back(k);
      ++per_field[field];
    }
    copy.fields = FieldsOf(p);
    // A record with too few fields left to change (all but the name blank)
    // takes what it can after many tries.
    bool made =
        int(drawn.size()) == wanted || (attempt >= 100 && !drawn.empty());
    for (int k : drawn) {
      if (!kKinds[k].on_pieces)
        made &= ChangeText(kKinds[k], p, copy.fields, random);
    }
    if (!made) continue;  // a slip found no place: draw the copy again
    for (int k : drawn) {
      log.push_back(std::string(kFieldNames[int(kKinds[k].field)]) + ":" +
                    kKinds[k].name);
    }
    for (size_t i = 0; i < log.size(); ++i) {
      copy.changes += (i ? ";" : "") + log[i];
    }
    return copy;
  }
}

}  // namespace bbs
