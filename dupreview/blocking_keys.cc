#include "dupreview/blocking_keys.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/fnv1a.h"
#include "common/phone4.h"
#include "dupreview/fields/name.h"

namespace bbs {
namespace {

// A key's value: its kind in the top four bits, a hash of what it holds in
// the rest, so that kinds never share a value.
uint64_t KeyValue(KeyKind kind, uint64_t payload) {
  payload ^= payload >> 33;
  payload *= 0xff51afd7ed558ccdULL;
  payload ^= payload >> 33;
  payload *= 0xc4ceb9fe1a85ec53ULL;
  payload ^= payload >> 33;
  return uint64_t(kind) << 60 | (payload & ((uint64_t(1) << 60) - 1));
}

uint64_t TextHash(std::string_view text) { return Fnv1a64(text); }

uint64_t DateValue(int month, int day, int year) {
  return uint64_t(month) << 16 | uint64_t(day) << 8 | uint64_t(year);
}

std::string DateText(int month, int day, int yy) {
  char out[24];
  std::snprintf(out, sizeof out, "%02d/%02d/%02d", month, day, yy);
  return out;
}

// The American Soundex code of a word: its first letter and three digits
// for the sounds of the consonants after it ("SMITH" and "SMYTHE" are
// S530).
std::array<char, 4> Soundex(std::string_view word) {
  //                                 ABCDEFGHIJKLMNOPQRSTUVWXYZ
  static constexpr char kCodes[] = "01230120022455012623010202";
  std::array<char, 4> code = {'0', '0', '0', '0'};
  size_t at = 0;
  while (at < word.size() && !(word[at] >= 'A' && word[at] <= 'Z')) ++at;
  if (at == word.size()) return {};
  code[0] = word[at];
  char last = kCodes[word[at] - 'A'];
  int size = 1;
  for (size_t i = at + 1; i < word.size() && size < 4; ++i) {
    char c = word[i];
    if (c < 'A' || c > 'Z') continue;
    char digit = kCodes[c - 'A'];
    if (digit != '0' && digit != last) code[size_t(size++)] = digit;
    if (c != 'H' && c != 'W') last = digit;
  }
  return code;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Four digits that are no junk: not all the same ("0000", "9999").
bool GoodFour(std::string_view four) {
  return four.size() == 4 && std::all_of(four.begin(), four.end(), IsDigit) &&
         four.find_first_not_of(four[0]) != std::string_view::npos;
}

std::string FourText(uint64_t four) {
  char out[24];
  std::snprintf(out, sizeof out, "%04llu",
                static_cast<unsigned long long>(four));
  return out;
}

std::string TownOfLine(std::string_view line);
// The same of a line already normalised.
std::string TownOfWords(std::string_view text);

// The given and the family name of a normalised name (NameEndsOf).
struct NameEnds {
  std::string_view given, family;
};
NameEnds NameEndsOf(std::string_view name);

// The sound keys of a name's words, in sorted order (SoundsOf).
struct NameSounds {
  std::array<std::array<char, 4>, 8> codes{};
  int count = 0;
};
NameSounds SoundsOf(std::string_view name);

// What a kind's keys are made from: the record normalised and as stored,
// and what several kinds take of it (the town of its address lines, the
// ends of its name, the sounds of its name's words), each made once.
struct KeySource {
  KeySource(const Person& p, const RawFields& r, Pairing how)
      : person(p), raw(r), pairing(how) {}

  const Person& person;
  const RawFields& raw;
  Pairing pairing;

  // The town of line 4, else of line 2; and of line 4 alone.
  const std::string& town() const {
    Towns();
    return town_;
  }
  const std::string& line4_town() const {
    Towns();
    return line4_town_;
  }
  const NameEnds& ends() const {
    if (!ends_) ends_ = NameEndsOf(person.name.view());
    return *ends_;
  }
  const NameSounds& sounds() const {
    if (!sounds_) sounds_ = SoundsOf(person.name.view());
    return *sounds_;
  }

 private:
  void Towns() const {
    if (towns_made_) return;
    line4_town_ = TownOfLine(raw.line4);
    town_ = line4_town_.empty() ? TownOfLine(raw.line2) : line4_town_;
    towns_made_ = true;
  }
  mutable bool towns_made_ = false;
  mutable std::string town_, line4_town_;
  mutable std::optional<NameEnds> ends_;
  mutable std::optional<NameSounds> sounds_;
};

// Where a kind's keys go: into the record's keys, each (kind, value) once
// and at most kMostBlockingKeys; or, when one key's readable form is asked
// for, only that key's text (made only for it).
class KeySink {
 public:
  explicit KeySink(BlockingKeys& keys) : keys_(&keys) {}
  KeySink(BlockingKey wanted, std::string& text)
      : wanted_(wanted), text_(&text) {}

  void set_kind(KeyKind kind) { kind_ = kind; }

  template <typename Text>
  void Add(uint64_t payload, Text&& text) {
    BlockingKey key{kind_, KeyValue(kind_, payload)};
    if (text_ != nullptr) {
      if (text_->empty() && key == wanted_) *text_ = text();
      return;
    }
    for (int i = 0; i < keys_->count; ++i) {
      if (keys_->keys[size_t(i)] == key) return;
    }
    if (keys_->count < kMostBlockingKeys) {
      keys_->keys[size_t(keys_->count++)] = key;
    }
  }

 private:
  KeyKind kind_ = KeyKind::kBirthday;
  BlockingKeys* keys_ = nullptr;
  BlockingKey wanted_{};
  std::string* text_ = nullptr;
};

void BirthdayKeys(const KeySource& s, KeySink& out) {
  const Birthday& b = s.person.birthday;
  if (b.blank()) return;
  out.Add(DateValue(b.month, b.day, b.year), [&] { return b.text(); });
}

void Phone4Keys(const KeySource& s, KeySink& out) {
  for (const PhoneDigits& phone :
       std::span(s.person.phones).first(s.person.phone_count)) {
    if (phone.size() < 4) continue;
    uint64_t four = phone.Last(4);
    if (four % 1111 == 0) continue;  // 0000, 1111, ...: junk
    out.Add(four, [=] { return FourText(four); });
  }
  // The four characters the duplicate reports compare, where they are four
  // digits: dupfinder's cut of a registration's phone, a user's stored
  // phone4.
  std::string_view stored = s.raw.phones[1];
  std::string derived;
  if (s.raw.registration) {
    derived = DerivePhone4(s.raw.phones[0]);
    stored = derived;
  }
  if (GoodFour(stored)) {
    uint64_t four = uint64_t(std::stoul(std::string(stored)));
    out.Add(four, [=] { return FourText(four); });
  }
}

void StreetPrefixKeys(const KeySource& s, KeySink& out) {
  // A street without a street name ("12", "APT 4") would pair every "12"
  // of the board, as the comparison finds nothing in it.
  if (s.person.street.blank()) return;
  size_t prefix = s.pairing == Pairing::kDefault ? 3 : 4;
  std::string_view cut =
      s.raw.street.substr(0, std::min(prefix, s.raw.street.size()));
  if (std::none_of(cut.begin(), cut.end(), [](char c) {
        unsigned char u = static_cast<unsigned char>(c);
        return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') ||
               (u >= 'a' && u <= 'z') || u >= 0x80;
      })) {
    return;
  }
  std::string upper(cut);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  out.Add(TextHash(upper), [=] { return upper; });
}

// The hash of a name's words in sorted order, and its readable form.
uint64_t SortedWordsHash(std::array<std::string_view, 8>& words, int count) {
  count = std::min(count, 8);
  std::sort(words.begin(), words.begin() + count);
  uint64_t hash = Fnv1a64(words[0]);
  for (int i = 1; i < count; ++i) {
    hash = Fnv1a64(words[size_t(i)], Fnv1a64Step(hash, ' '));
  }
  return hash;
}
std::string JoinedWords(const std::array<std::string_view, 8>& words,
                        int count) {
  std::string joined;
  for (int i = 0; i < std::min(count, 8); ++i) {
    if (i > 0) joined += ' ';
    joined += words[size_t(i)];
  }
  return joined;
}

// The name's words in sorted order: the same name, or its given and family
// names swapped ("SMITH BOB A" and "BOB A SMITH"), one key. And where line
// 4 holds the town, line 2 is free for the full name again (the real name
// behind a handle, the formal one behind a nickname): its words, where it
// holds two or more and no digit, are a name too, so that two records that
// wrote it alike meet whatever slips the name field, birthday, street and
// phone carry, and after a move (a line 2 that is the name field's own
// words is the one key).
void NameKeys(const KeySource& s, KeySink& out) {
  NameWords name = NameWordsOf(s.person.name.view());
  if (name.count > 0) {
    std::array<std::string_view, 8> sorted = name.words;
    out.Add(SortedWordsHash(sorted, name.count),
            [&] { return JoinedWords(sorted, name.count); });
  }
  const std::string& town = s.line4_town();
  if (town.empty()) return;
  const std::string line2 = NormalisedText(s.raw.line2, 64);
  if (std::any_of(line2.begin(), line2.end(), IsDigit)) return;
  if (TownOfWords(line2) == town) return;  // the town on both lines
  NameWords words = NameWordsOf(line2);
  if (words.count < 2) return;
  std::array<std::string_view, 8> sorted = words.words;
  out.Add(SortedWordsHash(sorted, words.count),
          [&] { return JoinedWords(sorted, words.count); });
}

bool IsLetter(char c) { return c >= 'A' && c <= 'Z'; }

// The given and the family name of a normalised name: the first word that
// holds a letter, and the last word of two letters or more after it, else
// the last word after it that holds a letter ("MARY YOUNG 4": MARY and
// YOUNG, "SMITH BOB A": SMITH and BOB, "S E LEE": S and LEE; a user ID's
// number is no name, a middle initial no family name). The family name is
// empty for a one-word name.
NameEnds NameEndsOf(std::string_view name) {
  NameWords words = NameWordsOf(name);
  NameEnds ends;
  std::string_view initial;
  for (int i = 0; i < words.count; ++i) {
    std::string_view word = words.words[size_t(i)];
    if (std::none_of(word.begin(), word.end(), IsLetter)) continue;
    if (ends.given.empty()) {
      ends.given = word;
    } else {
      (word.size() > 1 ? ends.family : initial) = word;
    }
  }
  if (ends.family.empty()) ends.family = initial;
  return ends;
}

// The sound of the family name, the given name's initial and the year of
// birth, for either end of the name as the family name: a misspelt given
// or family name where the day or month of birth changed.
void FamilyYearKeys(const KeySource& s, KeySink& out) {
  const Birthday& b = s.person.birthday;
  const NameEnds& ends = s.ends();
  if (ends.given.empty() || b.blank()) return;
  const bool two = !ends.family.empty();
  for (int end = 0; end < (two ? 2 : 1); ++end) {
    std::string_view family = end == 0 && two ? ends.family : ends.given;
    char initial = !two ? ' ' : end == 0 ? ends.given[0] : ends.family[0];
    std::array<char, 4> code = Soundex(family);
    if (code[0] == 0) continue;
    uint64_t payload = uint64_t(code[0]) << 40 | uint64_t(code[1]) << 32 |
                       uint64_t(code[2]) << 24 | uint64_t(code[3]) << 16 |
                       uint64_t(uint8_t(initial)) << 8 | b.year;
    out.Add(payload, [=] {
      return std::string(code.data(), 4) + " " + initial + " " +
             DateText(0, 0, b.yy()).substr(6);
    });
  }
}

// The sound keys of a name's words, in sorted order.
NameSounds SoundsOf(std::string_view name) {
  NameSounds out;
  for (size_t at = 0; at < name.size() && out.count < 8;) {
    size_t end = std::min(name.find(' ', at), name.size());
    std::array<char, 4> code = Soundex(name.substr(at, end - at));
    // Initials and numbers carry no sound worth keying on.
    if (code[0] != 0 && end - at > 1) out.codes[size_t(out.count++)] = code;
    at = end + 1;
  }
  std::sort(out.codes.begin(), out.codes.begin() + std::min(out.count, 8));
  return out;
}

// With the zip code: where the name is misspelt and the birthday, street
// and phone all changed, the town usually stayed.
void NameSoundKeys(const KeySource& s, KeySink& out) {
  std::string_view name = s.person.name.view();
  if (name.empty() || s.person.line4.blank()) return;
  const NameSounds& sounds = s.sounds();
  const auto& codes = sounds.codes;
  const int count = sounds.count;
  if (count == 0) return;
  uint64_t hash = kFnv1a64Basis ^ s.person.line4.hash;
  for (int i = 0; i < count; ++i) {
    const std::array<char, 4>& code = codes[size_t(i)];
    hash = Fnv1a64(std::string_view(code.data(), code.size()), hash);
  }
  std::string_view zip = s.raw.line4;
  out.Add(hash, [&] {
    std::string text;
    for (int i = 0; i < count; ++i) {
      if (i > 0) text += ' ';
      text.append(codes[size_t(i)].data(), 4);
    }
    return text + " " + NormalisedText(zip);
  });
}

void Phone7Keys(const KeySource& s, KeySink& out) {
  for (const PhoneDigits& phone :
       std::span(s.person.phones).first(s.person.phone_count)) {
    if (phone.size() < 7) continue;
    uint64_t seven = phone.Last(7);
    if (seven % 1111111 == 0) continue;  // all one digit: junk
    out.Add(seven, [=] {
      char text[24];
      std::snprintf(text, sizeof text, "%07llu",
                    static_cast<unsigned long long>(seven));
      return std::string(text);
    });
  }
}

// The first four letters of the street's name, past a direction and
// without blanks ("N MAIN ST": MAIN, "OAK ST": OAKS).
std::string StreetNameCut(const Person& person) {
  std::string_view street_name = person.street_name();
  size_t at = 0;
  size_t space = street_name.find(' ');
  if (space != std::string_view::npos && space <= 2 &&
      std::string_view("N S E W NE NW SE SW")
              .find(street_name.substr(0, space)) != std::string_view::npos) {
    at = space + 1;
  }
  std::string cut;
  for (size_t i = at; i < street_name.size() && cut.size() < 4; ++i) {
    if (street_name[i] != ' ') cut += street_name[i];
  }
  return cut;
}

// The house number and the first four letters of the street's name.
void HouseStreetKeys(const KeySource& s, KeySink& out) {
  std::string_view number = s.person.house_number();
  std::string cut = StreetNameCut(s.person);
  if (number.empty() || cut.empty()) return;
  std::string key = std::string(number) + ' ' + cut;
  out.Add(TextHash(key), [=] { return key; });
}

// The variants of the birthday go with the initials of the name's first
// and last words, in either order: on their own they would bring in
// everyone born within a year of the day.
struct Initials {
  char first = 0, last = 0;
  uint64_t bits = 0;

  std::string After(std::string text) const {
    return text + " " + first + " " + last;
  }
};
std::optional<Initials> InitialsOf(const Person& person) {
  std::string_view words = person.name.view();
  if (person.birthday.blank() || words.empty()) return std::nullopt;
  Initials out;
  out.first = words.front();
  out.last = words[std::min(words.rfind(' ') + 1, words.size() - 1)];
  if (out.first > out.last) std::swap(out.first, out.last);
  out.bits = uint64_t(uint8_t(out.first)) << 32 | uint64_t(uint8_t(out.last))
                                                      << 40;
  return out;
}

// The birthday with day and month in order (a day and month swapped).
void BirthdaySwapKeys(const KeySource& s, KeySink& out) {
  std::optional<Initials> initials = InitialsOf(s.person);
  const Birthday& b = s.person.birthday;
  if (!initials || b.day > 12 || b.day == b.month) return;
  int low = std::min(b.month, b.day), high = std::max(b.month, b.day);
  out.Add(DateValue(low, high, b.year) | initials->bits,
          [&] { return initials->After(DateText(low, high, b.yy())); });
}

// Two years a key, overlapping: any two years one apart share one.
void BirthdayYearKeys(const KeySource& s, KeySink& out) {
  std::optional<Initials> initials = InitialsOf(s.person);
  if (!initials) return;
  const Birthday& b = s.person.birthday;
  for (int shift = 0; shift < 2; ++shift) {
    int pair = (b.yy() + shift) / 2;
    int from = pair * 2 - shift;
    out.Add(DateValue(b.month, b.day, pair) | uint64_t(shift) << 24 |
                initials->bits,
            [&] {
              char text[32];
              std::snprintf(text, sizeof text, "%02d/%02d/%02d-%02d", b.month,
                            b.day, (from + 100) % 100, (from + 1) % 100);
              return initials->After(text);
            });
  }
}

// The town of an address line: its words that hold no digit, without a
// state's two letters at the end ("SPRINGFIELD, IL 62701": SPRINGFIELD).
// A record's town is line 4's, else line 2's (the town there and the zip
// code alone on line 4; KeySource::town). A hand-typed town keeps its
// spelling far more often than a zip code keeps its digits, so the keys
// that want a place take the town.
std::string TownOfWords(std::string_view text) {
  std::string town;
  size_t last_word = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = std::min(text.find(' ', at), text.size());
    std::string_view word = std::string_view(text).substr(at, end - at);
    if (std::none_of(word.begin(), word.end(), IsDigit)) {
      last_word = town.size() + (town.empty() ? 0 : 1);
      if (!town.empty()) town += ' ';
      town += word;
    }
    at = end + 1;
  }
  if (town.size() - last_word == 2) {
    town.resize(last_word == 0 ? 0 : last_word - 1);
  }
  return town;
}
std::string TownOfLine(std::string_view line) {
  return TownOfWords(NormalisedText(line, 64));
}

// The town with the initials of the given and family names in order (so
// that names swapped keep them): what the keys below add their one field
// to. None without a town or without two names.
struct Place {
  std::string town;
  char low = 0, high = 0;
  uint64_t hash = 0;

  std::string After(std::string_view text) const {
    return town + " " + low + " " + high + " " + std::string(text);
  }
};
std::optional<Place> PlaceOf(const KeySource& s) {
  const NameEnds& ends = s.ends();
  if (ends.family.empty()) return std::nullopt;
  Place place{s.town()};
  if (place.town.empty()) return std::nullopt;
  place.low = std::min(ends.given[0], ends.family[0]);
  place.high = std::max(ends.given[0], ends.family[0]);
  place.hash = Fnv1a64(place.town);
  place.hash = Fnv1a64Step(Fnv1a64Step(place.hash, uint8_t(place.low)),
                           uint8_t(place.high));
  return place;
}

// The street's name in the town, with the initials and how many digits
// the house number has but not the digits: a house number mistyped where
// the name and birthday changed too.
void TownStreetKeys(const KeySource& s, KeySink& out) {
  std::string cut = StreetNameCut(s.person);
  if (cut.empty()) return;
  std::optional<Place> place = PlaceOf(s);
  if (!place) return;
  const size_t digits = s.person.house_number().size();
  out.Add(Fnv1a64(cut, Fnv1a64Step(place->hash, uint8_t(digits))),
          [&] { return place->After(std::string(digits, '#') + " " + cut); });
}

// The sound keys of the name's words, in sorted order, with the town: a
// misspelt name where the zip code changed too.
void TownSoundKeys(const KeySource& s, KeySink& out) {
  std::string_view name = s.person.name.view();
  if (name.empty()) return;
  const NameSounds& sounds = s.sounds();
  if (sounds.count == 0) return;
  const std::string& town = s.town();
  if (town.empty()) return;
  uint64_t hash = Fnv1a64(town);
  for (int i = 0; i < sounds.count; ++i) {
    const std::array<char, 4>& code = sounds.codes[size_t(i)];
    hash = Fnv1a64(std::string_view(code.data(), code.size()),
                   Fnv1a64Step(hash, ' '));
  }
  out.Add(hash, [&] {
    std::string text = town;
    for (int i = 0; i < sounds.count; ++i) {
      text += ' ';
      text.append(sounds.codes[size_t(i)].data(), 4);
    }
    return text;
  });
}

// The first phone's last seven digits with the first two or the last two
// of the last four wild, with the given name's initial: any one digit of
// the four mistyped, or the first two or last two swapped, keeps one of
// the two (a slip in the first three keeps phone4), where the family name
// may have changed (a marriage) or been misspelt.
void PhoneWildKeys(const KeySource& s, KeySink& out) {
  if (s.person.phone_count == 0 || s.person.phones[0].size() < 7) return;
  const NameEnds& ends = s.ends();
  if (ends.given.empty()) return;
  const uint64_t seven = s.person.phones[0].Last(7);
  if (seven % 1111111 == 0) return;  // all one digit: junk
  std::string digits(7, '0');
  for (uint64_t rest = seven, i = 7; i-- > 0; rest /= 10) {
    digits[i] = char('0' + rest % 10);
  }
  const char initial = ends.given[0];
  for (size_t from = 3; from <= 5; from += 2) {
    std::string kept = digits;
    kept[from] = kept[from + 1] = '*';
    out.Add(Fnv1a64(kept, Fnv1a64Step(kFnv1a64Basis, uint8_t(initial))),
            [&] { return kept + " " + initial; });
  }
}

// The sound of the family name and the given name's initial, as
// family-year has them, with the day and month of birth in order instead
// of the year: a misspelt name where the year was mistyped, or day and
// month swapped.
void FamilyDayKeys(const KeySource& s, KeySink& out) {
  const Birthday& b = s.person.birthday;
  const NameEnds& ends = s.ends();
  if (ends.family.empty() || b.blank()) return;
  std::array<char, 4> code = Soundex(ends.family);
  if (code[0] == 0) return;
  const int low = std::min(b.month, b.day), high = std::max(b.month, b.day);
  const char initial = ends.given[0];
  uint64_t payload = uint64_t(code[0]) << 48 | uint64_t(code[1]) << 40 |
                     uint64_t(code[2]) << 32 | uint64_t(code[3]) << 24 |
                     uint64_t(uint8_t(initial)) << 16 | uint64_t(low) << 8 |
                     uint64_t(high);
  out.Add(payload, [=] {
    return std::string(code.data(), 4) + " " + initial + " " +
           DateText(low, high, 0).substr(0, 5);
  });
}

// The day and month of birth in order, with the sound of the given name,
// in the town: the year mistyped (or day and month swapped) where the
// family name changed (a marriage) or was misspelt.
void GivenDateKeys(const KeySource& s, KeySink& out) {
  const Birthday& b = s.person.birthday;
  if (b.blank()) return;
  const NameEnds& ends = s.ends();
  if (ends.given.size() < 2) return;
  std::array<char, 4> code = Soundex(ends.given);
  if (code[0] == 0) return;
  const std::string& town = s.town();
  if (town.empty()) return;
  const int low = std::min(b.month, b.day), high = std::max(b.month, b.day);
  out.Add(Fnv1a64(std::string_view(code.data(), code.size()), Fnv1a64(town)) ^
              DateValue(low, high, 0),
          [&] {
            return town + " " + std::string(code.data(), 4) + " " +
                   DateText(low, high, 0).substr(0, 5);
          });
}

// The cap of the keys above: more than enough for the records of one
// person and those who share a slip of their name and numbers, far fewer
// than the run's cap lets a birthday hold.
constexpr long kLooseKeyCap = 100;

// The kinds in KeyKind order, which is the order a record's keys come in.
// A kind's cap is the most old records one of its values may hold before
// the index skips it (0: the run's --block-cap alone): the keys that join
// loose pieces of several fields are for the few records of one person, and
// a value many hold is a coincidence of common names and numbers.
struct KindRule {
  KeyKind kind;
  std::string_view name;
  void (*keys)(const KeySource& source, KeySink& out);
  long cap = 0;
};
constexpr KindRule kKindRules[] = {
    {KeyKind::kBirthday, "birthday", BirthdayKeys},
    {KeyKind::kPhone4, "phone4", Phone4Keys},
    {KeyKind::kStreetPrefix, "street-prefix", StreetPrefixKeys},
    {KeyKind::kName, "name", NameKeys},
    {KeyKind::kFamilyYear, "family-year", FamilyYearKeys},
    {KeyKind::kNameSound, "name-sound", NameSoundKeys},
    {KeyKind::kPhone7, "phone7", Phone7Keys},
    {KeyKind::kHouseStreet, "house-street", HouseStreetKeys},
    {KeyKind::kBirthdaySwap, "birthday-swap", BirthdaySwapKeys},
    {KeyKind::kBirthdayYear, "birthday-year", BirthdayYearKeys},
    {KeyKind::kTownStreet, "town-street", TownStreetKeys},
    {KeyKind::kTownSound, "town-sound", TownSoundKeys},
    {KeyKind::kPhoneWild, "phone-wild", PhoneWildKeys, kLooseKeyCap},
    {KeyKind::kFamilyDay, "family-day", FamilyDayKeys, kLooseKeyCap},
    {KeyKind::kGivenDate, "given-date", GivenDateKeys, kLooseKeyCap},
};
static_assert(std::size(kKindRules) == kKeyKinds);
static_assert([] {
  for (size_t i = 0; i < std::size(kKindRules); ++i) {
    if (kKindRules[i].kind != KeyKind(i)) return false;
  }
  return true;
}());

}  // namespace

std::string_view KeyKindName(KeyKind kind) {
  return kKindRules[size_t(kind)].name;
}

long KeyKindCap(KeyKind kind, long block_cap) {
  const long cap = kKindRules[size_t(kind)].cap;
  return cap == 0 ? block_cap : std::min(cap, block_cap);
}

std::optional<KeyKind> KeyKindNamed(std::string_view name) {
  for (const KindRule& rule : kKindRules) {
    if (rule.name == name) return rule.kind;
  }
  return std::nullopt;
}

BlockingKeys BlockingKeysOf(const Person& person, const RawFields& raw,
                            Pairing pairing) {
  BlockingKeys keys;
  KeySink out(keys);
  const KeySource source{person, raw, pairing};
  for (const KindRule& rule : kKindRules) {
    out.set_kind(rule.kind);
    rule.keys(source, out);
  }
  return keys;
}

std::string BlockingKeyText(const Person& person, const RawFields& raw,
                            Pairing pairing, BlockingKey key) {
  std::string text;
  if (size_t(key.kind) >= std::size(kKindRules)) return text;
  KeySink out(key, text);
  out.set_kind(key.kind);
  const KeySource source{person, raw, pairing};
  kKindRules[size_t(key.kind)].keys(source, out);
  return text;
}

}  // namespace bbs
