#include "dupreview/blocking_keys.h"

#include <algorithm>
#include <cstdio>

#include "common/fnv1a.h"
#include "common/phone4.h"

namespace bbs {
namespace {

constexpr std::string_view kKindNames[kKeyKinds] = {
    "birthday",     "phone4",        "street-prefix", "name",
    "name-tokens",  "family-year",   "name-sound",    "phone7",
    "house-street", "birthday-swap", "birthday-year"};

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

// Calls emit(kind, payload, text) for every key of the record, where text()
// gives its readable form; the same key may come more than once.
template <typename Emit>
void ForEachKey(const Person& person, const RawFields& raw, Pairing pairing,
                Emit&& emit) {
  const Birthday& b = person.birthday;
  if (!b.blank()) {
    emit(KeyKind::kBirthday, DateValue(b.month, b.day, b.year),
         [&] { return b.text(); });
  }

  auto phones = std::span(person.phones).first(person.phone_count);
  for (const PhoneDigits& phone : phones) {
    if (phone.size() < 4) continue;
    uint64_t four = phone.Last(4);
    if (four % 1111 == 0) continue;  // 0000, 1111, ...: junk
    emit(KeyKind::kPhone4, four, [=] { return FourText(four); });
  }
  // The four characters the duplicate reports compare, where they are four
  // digits: dupfinder's cut of a registration's phone, a user's stored
  // phone4.
  std::string_view stored = raw.phones[1];
  std::string derived;
  if (raw.registration) {
    derived = DerivePhone4(raw.phones[0]);
    stored = derived;
  }
  if (GoodFour(stored)) {
    uint64_t four = uint64_t(std::stoul(std::string(stored)));
    emit(KeyKind::kPhone4, four, [=] { return FourText(four); });
  }

  size_t prefix = pairing == Pairing::kDefault ? 3 : 4;
  std::string_view cut =
      raw.street.substr(0, std::min(prefix, raw.street.size()));
  if (std::any_of(cut.begin(), cut.end(), [](char c) {
        unsigned char u = static_cast<unsigned char>(c);
        return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') ||
               (u >= 'a' && u <= 'z') || u >= 0x80;
      })) {
    std::string upper(cut);
    for (char& c : upper) {
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    emit(KeyKind::kStreetPrefix, TextHash(upper), [=] { return upper; });
  }

  std::string_view name = person.name.view();
  if (!name.empty()) {
    emit(KeyKind::kName, TextHash(name), [=] { return std::string(name); });
    std::array<std::string_view, 8> words;
    int count = 0;
    for (size_t at = 0; at < name.size() && count < 8;) {
      size_t end = std::min(name.find(' ', at), name.size());
      words[size_t(count++)] = name.substr(at, end - at);
      at = end + 1;
    }
    if (count > 1) {
      std::array<std::string_view, 8> sorted = words;
      std::sort(sorted.begin(), sorted.begin() + count);
      uint64_t hash = Fnv1a64(sorted[0]);
      for (int i = 1; i < count; ++i) {
        hash = Fnv1a64(sorted[size_t(i)], Fnv1a64Step(hash, ' '));
      }
      emit(KeyKind::kNameTokens, hash, [=] {
        std::string joined;
        for (int i = 0; i < count; ++i) {
          if (i > 0) joined += ' ';
          joined += sorted[size_t(i)];
        }
        return joined;
      });
    }
    if (!b.blank()) {
      // The sound of the family name, the given name's initial and the
      // year of birth, for either end of the name as the family name.
      std::string_view first = words[0], last = words[size_t(count - 1)];
      for (int end = 0; end < (count > 1 ? 2 : 1); ++end) {
        std::string_view family = end == 0 ? last : first;
        std::string_view given = end == 0 ? first : last;
        std::array<char, 4> code = Soundex(family);
        if (code[0] == 0) continue;
        char initial = count > 1 ? given[0] : ' ';
        uint64_t payload = uint64_t(code[0]) << 40 | uint64_t(code[1]) << 32 |
                           uint64_t(code[2]) << 24 | uint64_t(code[3]) << 16 |
                           uint64_t(uint8_t(initial)) << 8 | b.year;
        emit(KeyKind::kFamilyYear, payload, [=] {
          return std::string(code.data(), 4) + " " + initial + " " +
                 DateText(0, 0, b.yy()).substr(6);
        });
      }
    }
  }

  if (!name.empty()) {
    std::array<std::array<char, 4>, 8> codes{};
    int count = 0;
    for (size_t at = 0; at < name.size() && count < 8;) {
      size_t end = std::min(name.find(' ', at), name.size());
      std::array<char, 4> code = Soundex(name.substr(at, end - at));
      // Initials and numbers carry no sound worth keying on.
      if (code[0] != 0 && end - at > 1) codes[size_t(count++)] = code;
      at = end + 1;
    }
    std::sort(codes.begin(), codes.begin() + count);
    // With the zip code: where the name is misspelt and the birthday,
    // street and phone all changed, the town usually stayed.
    if (count > 0 && !person.line4.blank()) {
      uint64_t hash = kFnv1a64Basis ^ person.line4.hash;
      for (int i = 0; i < count; ++i) {
        const std::array<char, 4>& code = codes[size_t(i)];
        hash = Fnv1a64(std::string_view(code.data(), code.size()), hash);
      }
      std::string_view zip = raw.line4;
      emit(KeyKind::kNameSound, hash, [=] {
        std::string text;
        for (int i = 0; i < count; ++i) {
          if (i > 0) text += ' ';
          text.append(codes[size_t(i)].data(), 4);
        }
        return text + " " + NormalisedText(zip);
      });
    }
  }

  for (const PhoneDigits& phone : phones) {
    if (phone.size() < 7) continue;
    uint64_t seven = phone.Last(7);
    if (seven % 1111111 == 0) continue;  // all one digit: junk
    emit(KeyKind::kPhone7, seven, [=] {
      char out[24];
      std::snprintf(out, sizeof out, "%07llu",
                    static_cast<unsigned long long>(seven));
      return std::string(out);
    });
  }

  std::string_view number = person.house_number();
  std::string_view street_name = person.street_name();
  if (!number.empty() && !street_name.empty()) {
    // The first four letters of the street's name, past a direction.
    size_t at = 0;
    size_t space = street_name.find(' ');
    if (space != std::string_view::npos && space <= 2 &&
        std::string_view("N S E W NE NW SE SW")
                .find(street_name.substr(0, space)) != std::string_view::npos) {
      at = space + 1;
    }
    std::string key(number);
    key += ' ';
    for (size_t i = at;
         i < street_name.size() && key.size() < number.size() + 5; ++i) {
      if (street_name[i] != ' ') key += street_name[i];
    }
    emit(KeyKind::kHouseStreet, TextHash(key), [=] { return key; });
  }

  // The variants of the birthday go with the initials of the name's first
  // and last words, in either order: on their own they would bring in
  // everyone born within a year of the day.
  std::string_view words = person.name.view();
  if (b.blank() || words.empty()) return;
  char first = words.front();
  char last = words[std::min(words.rfind(' ') + 1, words.size() - 1)];
  if (first > last) std::swap(first, last);
  uint64_t initials = uint64_t(uint8_t(first)) << 32 | uint64_t(uint8_t(last))
                                                           << 40;
  auto with_initials = [=](std::string text) {
    return text + " " + first + " " + last;
  };
  if (b.day <= 12 && b.day != b.month) {
    int low = std::min(b.month, b.day), high = std::max(b.month, b.day);
    emit(KeyKind::kBirthdaySwap, DateValue(low, high, b.year) | initials,
         [=] { return with_initials(DateText(low, high, b.yy())); });
  }
  // Two years a key, overlapping: any two years one apart share one.
  for (int shift = 0; shift < 2; ++shift) {
    int pair = (b.yy() + shift) / 2;
    int from = pair * 2 - shift;
    emit(KeyKind::kBirthdayYear,
         DateValue(b.month, b.day, pair) | uint64_t(shift) << 24 | initials,
         [=] {
           char out[32];
           std::snprintf(out, sizeof out, "%02d/%02d/%02d-%02d", b.month, b.day,
                         (from + 100) % 100, (from + 1) % 100);
           return with_initials(out);
         });
  }
}

}  // namespace

std::string_view KeyKindName(KeyKind kind) { return kKindNames[size_t(kind)]; }

std::optional<KeyKind> KeyKindNamed(std::string_view name) {
  for (int i = 0; i < kKeyKinds; ++i) {
    if (kKindNames[i] == name) return KeyKind(i);
  }
  return std::nullopt;
}

BlockingKeys BlockingKeysOf(const Person& person, const RawFields& raw,
                            Pairing pairing) {
  BlockingKeys out;
  ForEachKey(person, raw, pairing, [&](KeyKind kind, uint64_t payload, auto&&) {
    BlockingKey key{kind, KeyValue(kind, payload)};
    for (int i = 0; i < out.count; ++i) {
      if (out.keys[size_t(i)] == key) return;
    }
    if (out.count < kMostBlockingKeys) out.keys[size_t(out.count++)] = key;
  });
  std::stable_sort(out.keys.begin(), out.keys.begin() + out.count,
                   [](const BlockingKey& a, const BlockingKey& b) {
                     return a.kind < b.kind;
                   });
  return out;
}

std::string BlockingKeyText(const Person& person, const RawFields& raw,
                            Pairing pairing, BlockingKey key) {
  std::string text;
  ForEachKey(person, raw, pairing,
             [&](KeyKind kind, uint64_t payload, auto&& make_text) {
               if (text.empty() && kind == key.kind &&
                   KeyValue(kind, payload) == key.value) {
                 text = make_text();
               }
             });
  return text;
}

}  // namespace bbs
