/*
 * Makes a later record of a person in two layers: changes to the pieces of a PlantedPerson first,
 * then typing slips on the text built from them. ChangedCopyOf starts from the original on each
 * attempt; MakeEvent draws kinds through Changes, which applies piece changes at once and only
 * notes the text slips; FieldsOf then turns the pieces into text for ChangeText to spoil. The
 * kKinds table joins the layers, as drawn kinds travel as indices into it. A step that finds no
 * place to act returns false, and its caller draws again, skips it or gives up.
 */
#include "bench/plant_changes.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace bbs {
namespace {

// The values index kFieldNames, kFieldWeights and the arrays in Changes, so all of them keep this
// order, and kFieldCount goes up with a new field.
enum class Field { kName, kBirthday, kPhone, kStreet, kLine2, kLine4 };
constexpr int kFieldCount = 6;
const char* const kFieldNames[] = {"name",   "birthday", "phone",
                                   "street", "line2",    "line4"};

// What a kind of change is: a slip of the fingers, the same text typed
// another way, a field left blank, or something that happened to the person.
enum class Class { kSlip, kStyle, kBlank, kLife };

struct Kind {
  Field field;
  const char* name;
  Class type;
  // Acts on the pieces (and is made before the slips, which act on the
  // text).
  bool on_pieces;
};
// The names are matched as strings in ChangeName, ChangePieces and ChangeText and end up in the
// change log. A name such as digit-typo repeats across fields, so a kind is found by field and
// name together. day-month-swapped and year-one-off are slips but act on the pieces, since they
// need the numbers and not the typed digits.
const Kind kKinds[] = {
    {Field::kName, "key-typo", Class::kSlip, false},
    {Field::kName, "dropped-letter", Class::kSlip, false},
    {Field::kName, "doubled-letter", Class::kSlip, false},
    {Field::kName, "swapped-letters", Class::kSlip, false},
    {Field::kName, "names-swapped", Class::kStyle, true},
    {Field::kName, "case-punctuation", Class::kStyle, true},
    {Field::kName, "nickname", Class::kLife, true},
    {Field::kName, "initials", Class::kLife, true},
    {Field::kName, "married", Class::kLife, true},
    {Field::kBirthday, "swapped-digits", Class::kSlip, false},
    {Field::kBirthday, "digit-typo", Class::kSlip, false},
    {Field::kBirthday, "day-month-swapped", Class::kSlip, true},
    {Field::kBirthday, "year-one-off", Class::kSlip, true},
    {Field::kBirthday, "blank", Class::kBlank, true},
    {Field::kBirthday, "punctuation", Class::kStyle, true},
    {Field::kPhone, "swapped-digits", Class::kSlip, false},
    {Field::kPhone, "digit-typo", Class::kSlip, false},
    {Field::kPhone, "new-phone", Class::kLife, true},
    {Field::kPhone, "blank", Class::kBlank, true},
    {Field::kPhone, "punctuation", Class::kStyle, true},
    {Field::kStreet, "name-typo", Class::kSlip, false},
    {Field::kStreet, "number-typo", Class::kSlip, false},
    {Field::kStreet, "abbreviation", Class::kStyle, true},
    {Field::kStreet, "moved", Class::kLife, true},
    {Field::kStreet, "blank", Class::kBlank, true},
    {Field::kStreet, "case-punctuation", Class::kStyle, true},
    {Field::kLine2, "case-punctuation", Class::kStyle, true},
    {Field::kLine2, "blank", Class::kBlank, true},
    {Field::kLine4, "digit-typo", Class::kSlip, false},
    {Field::kLine4, "blank", Class::kBlank, true},
};
constexpr int kKindCount = int(sizeof kKinds / sizeof kKinds[0]);
// Relative weights, in the order of Field. Where the wanted classes leave a field without kinds
// DrawKind draws again, so for slips alone line2's 5 drops out and the name's share is 30 of 95.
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
  // The letter has to be A to Z in either case, or the index leaves the table. No entry holds its
  // own letter, so a key typo does change the text.
  return kBeside[Upper(letter) - 'A'];
}

// A digit one key away on the number row.
char DigitBeside(char digit, Random& random) {
  // The ends of the row are special: 0 sits to the right of 9, and 1 has a digit only on its
  // right. The digits 2 to 8 go one up or down, so 5 gives 4 or 6.
  if (digit == '0') return '9';
  if (digit == '1') return '2';
  if (digit == '9') return random.Chance(0.5) ? '8' : '0';
  return char(digit + (random.Chance(0.5) ? 1 : -1));
}

// Positions of letters that sit in a word of at least `min_word` letters.
std::vector<size_t> LetterPositions(const std::string& text, size_t min_word) {
  // In "J O'BRIEN" with min_word 2 the runs are J, O and BRIEN, and only positions 4 to 8 are
  // returned.
  std::vector<size_t> positions;
  for (size_t i = 0; i < text.size();) {
    size_t j = i;
    while (j < text.size() && IsLetter(text[j])) ++j;
    if (j - i >= min_word) {
      for (size_t k = i; k < j; ++k) positions.push_back(k);
    }
    // On a character that is no letter j equals i, so step by one, or the loop would never end.
    i = j == i ? i + 1 : j;
  }
  return positions;
}

// The list must not be empty; callers test for that first.
template <typename T>
const T& PickOf(const std::vector<T>& list, Random& random) {
  return list[size_t(random.Below(int(list.size())))];
}

// The slips of a typist, on the text: each returns false where the text has
// no place for it.
bool KeyTypo(std::string& text, Random& random) {
  // Two letters or more, so a lone initial is left as it is.
  std::vector<size_t> at = LetterPositions(text, 2);
  if (at.empty()) return false;
  size_t i = PickOf(at, random);
  const char* keys = KeysBeside(text[i]);
  char key = keys[random.Below(int(std::strlen(keys)))];
  // The table holds capitals, so the case is carried over: Smith may become Smirh and not SmiRh.
  bool lower = text[i] >= 'a' && text[i] <= 'z';
  text[i] = lower ? char(key - 'A' + 'a') : key;
  return true;
}

bool DroppedLetter(std::string& text, Random& random) {
  // Three letters at least, so that the shortened word keeps two.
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
  // Equal neighbours are left out, as swapping them changes nothing: in ANNA the pairs at 0 and 2
  // count, the NN at 1 does not.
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
  // A `to` past the end, npos included, is cut to the length of the text.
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
  // Both digits of a pair lie before `to`: with the range 2 to 4 of 3/07/52 only the pair 07 is
  // tried.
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

// Draws one slip and tries no other when it finds no place; the false goes up to ChangedCopyOf,
// which draws the copy again.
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

// Sets the flag only and leaves the pieces themselves in place. A name has no flag, and kKinds has
// no blank kind for it.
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
  // `typing` must be a member of `p`, since each value is tried by writing it there and making the
  // text again. A typing that gives the same text as before is no change and is not offered.
  Typing was = typing;
  std::vector<Typing> others;
  for (Typing t :
       {Typing::kUpper, Typing::kTitle, Typing::kLower, Typing::kPunctuated}) {
    typing = t;
    if (t != was && text(p) != before) others.push_back(t);
  }
  // Put back here so that a false leaves `p` as it was.
  typing = was;
  if (others.empty()) return false;
  typing = PickOf(others, random);
  return true;
}

// The given name as its initial ("J SMITH"), or the middle initial dropped
// or added.
bool Initials(PlantedPerson& p, Random& random) {
  if (p.family.empty()) return false;
  // With a middle initial, JOHN Q SMITH loses the Q three times in ten and is otherwise cut to J Q
  // SMITH. Without one, a random letter is added one time in five, and otherwise the given name is
  // cut.
  if (!p.middle.empty() && random.Chance(0.3)) {
    p.middle.clear();
  } else if (p.middle.empty() && random.Chance(0.2)) {
    p.middle = std::string(1, char('A' + random.Below(26)));
  } else {
    // Already an initial, so there is nothing to shorten.
    if (p.given.size() < 2) return false;
    p.given = p.given.substr(0, 1);
  }
  return true;
}

// The changes of the name that act on its pieces.
bool ChangeName(std::string_view name, PlantedPerson& p, People& people,
                Random& random) {
  if (name == "initials") return Initials(p, random);
  // A handle has no family name to swap, change or go with a nickname.
  bool handle = p.family.empty();
  if (name == "names-swapped") {
    if (handle) return false;
    p.family_first = !p.family_first;
    return true;
  }
  if (name == "married") {
    if (handle) return false;
    people.Marry(p);
    return true;
  }
  if (name == "nickname") {
    if (handle) return false;
    std::string other = OtherFormOfName(p.given, random);
    if (other.empty()) return false;
    p.given = other;
    return true;
  }
  // Case and punctuation: another typing, or O'BRIEN without its
  // apostrophe.
  std::string before = NameText(p);
  // This changes the piece and not just its typing, so copy.person has OBRIEN as its family name
  // too.
  size_t apostrophe = p.family.find('\'');
  if (apostrophe != std::string::npos && random.Chance(0.5)) {
    p.family.erase(apostrophe, 1);
    return true;
  }
  return Retyped(p.name_typing, before, NameText, p, random);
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
      return ChangeName(name, p, people, random);
    case Field::kBirthday:
      if (name == "day-month-swapped") {
        // A day past 12 cannot be a month, and an equal pair would not change: 3/7 becomes 7/3,
        // while 3/25 and 4/4 are refused.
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
        // The text decides whether a draw counts, not the style number. The cap of eight draws
        // ends the loop when none gives another text, and the old style is then put back.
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
        // Draws until the style differs, so kPhoneStyles must be at least 2 or this never ends.
        do {
          p.phone_style = random.Below(kPhoneStyles);
        } while (p.phone_style == was);
        return true;
      }
      return false;
    case Field::kStreet:
      if (name == "moved") {
        people.Move(p);
        return true;
      }
      if (name == "abbreviation") {
        if (p.suffix < 0) return false;  // a box has none
        if (!p.direction.empty() && random.Chance(0.3)) {
          static const char* const kLong[] = {"NORTH", "SOUTH", "EAST", "WEST"};
          static const char kShort[] = "NSEW";
          if (p.direction.size() == 1) {
            // kShort and kLong share one order, so the letter's position picks the word: E is at
            // 2, which gives EAST. A one-letter direction has to be N, S, E or W for this to hold.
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
  // Slips alter `f` alone, so copy.person keeps the spelling without them. `p` is only read, for
  // the length of its house number.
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
      // 3/07/52 gives the ranges 0 to 1, 2 to 4 and 5 to 7, ends excluded.
      for (size_t i = 0; i < f.birthday.size();) {
        size_t j = i;
        while (j < f.birthday.size() && IsDigit(f.birthday[j])) ++j;
        if (j > i) parts.emplace_back(i, j);
        i = j == i ? i + 1 : j;
      }
      if (parts.empty()) return false;
      if (name == "digit-typo") {
        // The part is drawn first and the digit in it second, so a one-digit month is hit as often
        // as a two-digit year.
        auto [from, to] = PickOf(parts, random);
        return DigitTypo(f.birthday, random, from, to);
      }
      std::vector<std::pair<size_t, size_t>> swappable;
      for (auto [from, to] : parts) {
        std::string copy = f.birthday;
        // A trial on a copy, with a generator of its own so that it takes no draws from `random`.
        // In 11/07/52 the part 11 has no unequal pair and is left out, so the swap made below
        // finds a place.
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
      // Only the leading digits count, so in 120 5TH ST the 5 is not touched.
      size_t end = 0;
      while (end < f.street.size() && IsDigit(f.street[end])) ++end;
      if (end == 0) return DigitTypo(f.street, random);  // a box number
      // A number such as 11 has no unequal pair to swap and falls through to the digit typo.
      if (end >= 2 && random.Chance(0.5) &&
          SwappedDigits(f.street, random, 0, end)) {
        return true;
      }
      return DigitTypo(f.street, random, 0, end);
    }
    case Field::kLine2:
      return false;
    case Field::kLine4: {
      size_t zip = f.line4.find_first_of("0123456789");
      if (zip == std::string::npos) return false;
      // The zip code is taken as five characters from the first digit: in AUSTIN TX 78701 that is
      // 10 up to 15.
      return DigitTypo(f.line4, random, zip, zip + 5);
    }
  }
  return false;
}

// Gives -1 for a name the table lacks. Try uses the result as an index, so names passed on to it
// must match the table exactly.
int KindNamed(Field field, std::string_view name) {
  for (int k = 0; k < kKindCount; ++k) {
    if (kKinds[k].field == field && name == kKinds[k].name) return k;
  }
  return -1;
}

// A kind of one of `classes`: a field by the weights, then a kind of it.
int DrawKind(std::initializer_list<Class> classes, Random& random,
             int field = -1) {
  // Goes round until the field has a kind of the wanted classes. A field given by the caller must
  // have one, or this never ends; name, birthday, phone and street all have slips.
  for (;;) {
    int f = field >= 0 ? field
                       : random.Weighted({kFieldWeights[0], kFieldWeights[1],
                                          kFieldWeights[2], kFieldWeights[3],
                                          kFieldWeights[4], kFieldWeights[5]});
    std::vector<int> kinds;
    for (int k = 0; k < kKindCount; ++k) {
      if (int(kKinds[k].field) != f) continue;
      for (Class c : classes) {
        if (kKinds[k].type == c) kinds.push_back(k);
      }
    }
    if (!kinds.empty()) return PickOf(kinds, random);
  }
}

// The changes of one copy as they are drawn: each kind once, at most two
// in a field, nothing else in a field left blank, nothing in a field
// already blank (but a move or a new number fills it).
class Changes {
 public:
  Changes(PlantedPerson& p, People& people, Random& random)
      : p_(p), people_(people), random_(random) {}

  bool Try(int k) {
    const Kind& kind = kKinds[k];
    int field = int(kind.field);
    bool fills = kind.type == Class::kLife && kind.field != Field::kName;
    // blanked_ is needed beside IsBlank, as otherwise a move could fill a field that a blank kind
    // has just emptied. Blanks from the extra-blank noise are not marked in it, so a move or a new
    // number may still fill those.
    if ((IsBlank(p_, kind.field) && !fills) || per_field_[field] >= 2 ||
        std::find(drawn_.begin(), drawn_.end(), k) != drawn_.end() ||
        (kind.type == Class::kBlank && per_field_[field] > 0) ||
        blanked_[field]) {
      return false;
    }
    if (kind.on_pieces) {
      // ChangePieces may alter `p` before it fails, so the whole person is put back. Draws taken
      // from the generator are not undone.
      PlantedPerson before = p_;
      if (!ChangePieces(kind, p_, people_, random_)) {
        p_ = before;
        return false;
      }
    }
    // A text slip is only noted here; whether the text has a place for it shows later, in
    // ChangeText.
    drawn_.push_back(k);
    ++per_field_[field];
    blanked_[field] = kind.type == Class::kBlank;
    return true;
  }
  // Any one of `classes` that can be made (in `field`, when given).
  bool TryAny(std::initializer_list<Class> classes, int field = -1) {
    // Draws are refused for blank or full fields and for kinds already made, so the tries are
    // bounded. A false means that 50 draws failed, not that nothing could fit.
    for (int i = 0; i < 50; ++i) {
      if (Try(DrawKind(classes, random_, field))) return true;
    }
    return false;
  }
  const std::vector<int>& drawn() const { return drawn_; }

 private:
  PlantedPerson& p_;
  People& people_;
  Random& random_;
  std::vector<int> drawn_;
  int per_field_[kFieldCount] = {};
  bool blanked_[kFieldCount] = {};
};

// The kinds of the event; false where it cannot happen to this person.
bool MakeEvent(Event event, Changes& changes, Random& random) {
  switch (event) {
    case Event::kRestyled:
      return changes.TryAny({Class::kStyle});
    case Event::kTypo:
      return changes.TryAny({Class::kSlip});
    case Event::kTypos: {
      int n = 2 + (random.Chance(0.5) ? 1 : 0);
      bool made = true;
      // All `n` are tried even after one fails, but a single failure fails the event.
      for (int i = 0; i < n; ++i) made &= changes.TryAny({Class::kSlip});
      return made;
    }
    case Event::kTyposEverywhere: {
      // Only the name's slip decides the result; those of the other fields may fail without
      // failing the event.
      bool made = changes.TryAny({Class::kSlip}, int(Field::kName));
      for (Field f : {Field::kBirthday, Field::kPhone, Field::kStreet}) {
        changes.TryAny({Class::kSlip}, int(f));  // not where blank
      }
      if (random.Chance(0.5)) {
        changes.Try(KindNamed(Field::kLine4, "digit-typo"));
      }
      return made;
    }
    case Event::kNickname:
      return changes.Try(KindNamed(Field::kName, "nickname"));
    case Event::kInitials:
      return changes.Try(KindNamed(Field::kName, "initials"));
    case Event::kBlanks: {
      bool made = changes.TryAny({Class::kBlank});
      if (made && random.Chance(0.3)) changes.TryAny({Class::kBlank});
      return made;
    }
    case Event::kNewPhone:
      return changes.Try(KindNamed(Field::kPhone, "new-phone"));
    case Event::kMoved:
      return changes.Try(KindNamed(Field::kStreet, "moved"));
    case Event::kMarried:
      if (!changes.Try(KindNamed(Field::kName, "married"))) return false;
      // A move that cannot be made leaves the marriage standing.
      if (random.Chance(0.6)) changes.Try(KindNamed(Field::kStreet, "moved"));
      return true;
  }
  return false;
}

}  // namespace

// The values follow the members of PlantedFields, where street comes before phone, and not the
// order of Field.
PlantedFields FieldsOf(const PlantedPerson& p) {
  return {NameText(p),  BirthdayText(p), StreetText(p),
          PhoneText(p), Line2Text(p),    Line4Text(p)};
}

bool ChangedCopyOf(const PlantedPerson& original, Event event,
                   const CopyNoise& noise, People& people, Random& random,
                   ChangedCopy& copy) {
  // Each attempt begins anew from `original`, which must not be copy.person itself, as the reset
  // below would wipe it before it is read.
  for (int attempt = 0;; ++attempt) {
    copy = ChangedCopy();
    PlantedPerson& p = copy.person;
    p = original;
    std::vector<std::string> log;
    for (Field field : {Field::kBirthday, Field::kStreet, Field::kPhone,
                        Field::kLine2, Field::kLine4}) {
      // The test for zero comes first, so without this noise no draw is taken from `random`.
      if (noise.extra_blank > 0 && !IsBlank(p, field) &&
          random.Chance(noise.extra_blank)) {
        Blank(p, field);
        log.push_back(std::string(kFieldNames[int(field)]) + ":extra-blank");
      }
    }
    // A junior's or senior's suffix typed one time and not the next.
    if (!p.generation.empty() && random.Chance(0.3)) {
      p.generation_typed = !p.generation_typed;
      log.push_back(p.generation_typed ? "name:suffix-typed"
                                       : "name:suffix-dropped");
    }
    Changes changes(p, people, random);
    if (!MakeEvent(event, changes, random)) {
      // The event gets 21 attempts, since its draws may go otherwise next time. On false `copy`
      // has a person but empty fields and changes.
      if (attempt < 20) continue;
      return false;
    }
    // The whole part is certain and the fraction a chance: 1.0 gives one, 0.3 gives one three
    // times in ten, 2.4 gives two or three.
    int slips =
        int(noise.extra_slips) +
        (random.Chance(noise.extra_slips - int(noise.extra_slips)) ? 1 : 0);
    for (int i = 0; i < slips; ++i) {
      // The result is ignored, so `slips` is an upper bound.
      changes.TryAny({Class::kSlip, Class::kStyle, Class::kBlank});
    }
    // After the last change to the pieces and before the first slip; making the text again later
    // would lose the slips.
    copy.fields = FieldsOf(p);
    // The slips on the text; one that finds no place draws the copy again,
    // and after many tries is left out.
    bool made = true;
    // The log is written from this list and not from drawn(), so it does not name a slip that was
    // left out.
    std::vector<int> done;
    for (int k : changes.drawn()) {
      if (kKinds[k].on_pieces ||
          ChangeText(kKinds[k], p, copy.fields, random)) {
        done.push_back(k);
      } else {
        made = false;
      }
    }
    if (!made && attempt < 100) continue;
    for (int k : done) {
      log.push_back(std::string(kFieldNames[int(kKinds[k].field)]) + ":" +
                    kKinds[k].name);
    }
    // Extra blanks and the suffix come first, then the kinds in the order drawn, which need not be
    // the order in which they were applied.
    for (size_t i = 0; i < log.size(); ++i) {
      copy.changes += (i ? ";" : "") + log[i];
    }
    return true;
  }
}

}  // namespace bbs
