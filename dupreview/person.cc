#include "dupreview/person.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <span>

#include "common/fnv1a.h"

namespace bbs {
namespace {

// The plain letter of each byte 0x80 to 0xA5 of code page 437 that is an
// accented letter, 0 for the symbols among them.
constexpr char kAccented[] = "CUEAAAACEEEIIIAAEAAOOOUUYOU\0\0\0\0FAIOUNN";
static_assert(sizeof kAccented == 0xA6 - 0x80 + 1);

// The letter or digit a byte stands for, upper-cased; 0 for a separator and
// 1 for a byte that is dropped without separating (an apostrophe: O'BRIEN
// is OBRIEN).
char Canonical(unsigned char byte) {
  if (byte >= 'a' && byte <= 'z') return char(byte - 'a' + 'A');
  if ((byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')) {
    return char(byte);
  }
  if (byte == '\'' || byte == '`') return 1;
  if (byte >= 0x80 && byte <= 0xA5) return kAccented[byte - 0x80];
  if (byte == 0xE1) return 'S';  // sharp s
  return 0;
}

// Splits normalised text into its words.
struct Words {
  std::array<std::string_view, 16> words;
  int count = 0;
};
Words WordsOf(std::string_view text) {
  Words out;
  size_t at = 0;
  while (at < text.size() && out.count < int(out.words.size())) {
    size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    if (end > at) out.words[size_t(out.count++)] = text.substr(at, end - at);
    at = end + 1;
  }
  return out;
}

template <size_t kCapacity>
void Assign(ShortText<kCapacity>& out, std::string_view text) {
  if (text.size() > kCapacity) {
    text = text.substr(0, kCapacity);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  }
  std::copy(text.begin(), text.end(), out.chars.begin());
  out.size = uint8_t(text.size());
}

// Joins words with single blanks into `out` (which holds at most 64 bytes).
std::string_view Join(std::span<const std::string_view> words,
                      std::array<char, 64>& out) {
  size_t size = 0;
  for (std::string_view word : words) {
    if (size != 0 && size < out.size()) out[size++] = ' ';
    size_t n = std::min(word.size(), out.size() - size);
    std::copy_n(word.begin(), n, out.begin() + ptrdiff_t(size));
    size += n;
  }
  return {out.data(), size};
}

// Normalises into a fixed buffer; the size of what was written.
size_t NormaliseInto(std::string_view bytes, std::array<char, 64>& out) {
  size_t size = 0;
  bool gap = false;
  for (unsigned char byte : bytes) {
    char c = Canonical(byte);
    if (c == 1) continue;
    if (c == 0) {
      gap = size > 0;
      continue;
    }
    if (gap && size < out.size()) out[size++] = ' ';
    gap = false;
    if (size < out.size()) out[size++] = c;
  }
  return size;
}

bool IsOneOf(std::string_view word,
             std::initializer_list<std::string_view> list) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

Generation GenerationOf(std::string_view word) {
  static constexpr std::pair<std::string_view, Generation> kWords[] = {
      {"JR", Generation::kJunior},
      {"SR", Generation::kSenior},
      {"II", Generation::kII},
      {"III", Generation::kIII},
      {"IV", Generation::kIV}};
  for (auto [text, generation] : kWords) {
    if (word == text) return generation;
  }
  return Generation::kNone;
}

// The name's words without titles before it or generations after it, the
// words after a single comma moved to the front ("SMITH, BOB" is BOB SMITH).
void NormaliseName(std::string_view bytes, ShortText<29>& out,
                   Generation& generation) {
  std::array<char, 64> front_buffer, back_buffer;
  std::string_view front, back;
  size_t comma = bytes.find(',');
  if (comma != std::string_view::npos &&
      bytes.find(',', comma + 1) == std::string_view::npos) {
    front = {front_buffer.data(),
             NormaliseInto(bytes.substr(comma + 1), front_buffer)};
    back = {back_buffer.data(),
            NormaliseInto(bytes.substr(0, comma), back_buffer)};
    if (front.empty() || back.empty()) comma = std::string_view::npos;
  } else {
    comma = std::string_view::npos;
  }
  if (comma == std::string_view::npos) {
    front = {front_buffer.data(), NormaliseInto(bytes, front_buffer)};
    back = {};
  }
  // Titles begin a part of the name ("Mr. Smith, Bob"), unless they are
  // all there is.
  std::array<std::string_view, 32> words;
  int count = 0;
  for (std::string_view part : {front, back}) {
    Words split = WordsOf(part);
    int i = 0;
    while (split.count - i > 1 &&
           IsOneOf(split.words[size_t(i)], {"MR", "MRS", "MS", "MISS", "DR"})) {
      ++i;
    }
    for (; i < split.count; ++i) {
      words[size_t(count++)] = split.words[size_t(i)];
    }
  }
  std::array<std::string_view, 32> kept;
  int kept_count = 0;
  int generations = 0;
  for (int i = 0; i < count; ++i) {
    if (GenerationOf(words[size_t(i)]) != Generation::kNone) ++generations;
  }
  // A number after the name ("JOHN SMITH 2") is how a board tells two
  // users of one name apart, not part of the name.
  while (count > 1 && std::all_of(words[size_t(count - 1)].begin(),
                                  words[size_t(count - 1)].end(), [](char c) {
                                    return c >= '0' && c <= '9';
                                  })) {
    --count;
  }
  bool drop_generations = count - generations >= 1;
  generation = Generation::kNone;
  for (int i = 0; i < count; ++i) {
    Generation written = GenerationOf(words[size_t(i)]);
    if (drop_generations && written != Generation::kNone) {
      generation = written;
      continue;
    }
    kept[size_t(kept_count++)] = words[size_t(i)];
  }
  std::array<char, 64> joined;
  Assign(out, Join(std::span(kept).first(size_t(kept_count)), joined));
}

// The canonical form of one word of a street.
std::string_view StreetWord(std::string_view word) {
  struct Alias {
    std::string_view from, to;
  };
  static constexpr Alias kAliases[] = {
      {"STREET", "ST"},       {"STR", "ST"},       {"ROAD", "RD"},
      {"AVENUE", "AVE"},      {"AV", "AVE"},       {"AVN", "AVE"},
      {"DRIVE", "DR"},        {"DRV", "DR"},       {"LANE", "LN"},
      {"COURT", "CT"},        {"CRT", "CT"},       {"BOULEVARD", "BLVD"},
      {"BOUL", "BLVD"},       {"BLV", "BLVD"},     {"PLACE", "PL"},
      {"CIRCLE", "CIR"},      {"CIRC", "CIR"},     {"TERRACE", "TER"},
      {"TERR", "TER"},        {"PARKWAY", "PKWY"}, {"PKY", "PKWY"},
      {"HIGHWAY", "HWY"},     {"HIWAY", "HWY"},    {"SQUARE", "SQ"},
      {"TRAIL", "TRL"},       {"TR", "TRL"},       {"WY", "WAY"},
      {"EXPRESSWAY", "EXPY"}, {"FREEWAY", "FWY"},  {"ALLEY", "ALY"},
      {"CRESCENT", "CRES"},   {"POINT", "PT"},     {"ROUTE", "RTE"},
      {"RT", "RTE"},          {"RURAL", "RR"},     {"APARTMENT", "APT"},
      {"APPT", "APT"},        {"SUITE", "STE"},    {"UNIT", "APT"},
      {"NORTH", "N"},         {"SOUTH", "S"},      {"EAST", "E"},
      {"WEST", "W"},          {"NORTHEAST", "NE"}, {"NORTHWEST", "NW"},
      {"SOUTHEAST", "SE"},    {"SOUTHWEST", "SW"}, {"FIRST", "1ST"},
      {"SECOND", "2ND"},      {"THIRD", "3RD"},    {"FOURTH", "4TH"},
      {"FIFTH", "5TH"},       {"SIXTH", "6TH"},    {"SEVENTH", "7TH"},
      {"EIGHTH", "8TH"},      {"NINTH", "9TH"},    {"TENTH", "10TH"},
      {"MOUNT", "MT"},        {"SAINT", "ST"},     {"FORT", "FT"},
      {"BX", "BOX"},
  };
  for (const Alias& alias : kAliases) {
    if (alias.from == word) return alias.to;
  }
  return word;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return c >= 'A' && c <= 'Z'; }
bool AllDigits(std::string_view word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), IsDigit);
}

// A street's words while they are put in canonical form: at most 16, as
// many as WordsOf gives (a word split in two past that is cut).
struct StreetWords {
  std::array<std::string_view, 16> words;
  int count = 0;

  void Add(std::string_view word) {
    if (count < int(words.size())) words[size_t(count++)] = word;
  }
  std::span<const std::string_view> view() const {
    return std::span(words).first(size_t(count));
  }
};

// The words a box or a route is written with, which a number is often
// typed onto ("BOX12", "POBOX12", "RR2").
bool IsBoxOrRouteWord(std::string_view word) {
  return IsOneOf(word, {"BOX", "POB", "POBOX", "PO", "PMB", "DRAWER", "RR",
                        "HC", "HCR", "RFD", "RTE"});
}

// One word of a street in canonical form (StreetWord), a box's or route's
// word split from the number typed onto it, "POB" and "POBOX" as PO BOX.
void AddStreetWord(std::string_view word, StreetWords& out) {
  size_t letters = 0;
  while (letters < word.size() && IsLetter(word[letters])) ++letters;
  std::string_view number;
  if (letters > 0 && AllDigits(word.substr(letters)) &&
      IsBoxOrRouteWord(StreetWord(word.substr(0, letters)))) {
    number = word.substr(letters);
    word = word.substr(0, letters);
  }
  word = StreetWord(word);
  if (word == "POB" || word == "POBOX") {
    out.Add("PO");
    out.Add("BOX");
  } else {
    out.Add(word);
  }
  if (!number.empty()) out.Add(number);
}

// Two words that are one: "P O", "POST OFFICE" (of a PO box), "R R",
// "RURAL ROUTE" (RR RTE), "HIGHWAY CONTRACT", "STAR ROUTE" (a highway
// contract route, HC).
std::string_view MergedWords(std::string_view first, std::string_view second) {
  struct Merge {
    std::string_view first, second, into;
  };
  static constexpr Merge kMerges[] = {
      {"P", "O", "PO"},    {"POST", "OFFICE", "PO"},  {"R", "R", "RR"},
      {"RR", "RTE", "RR"}, {"HWY", "CONTRACT", "HC"}, {"STAR", "RTE", "HC"},
  };
  for (const Merge& merge : kMerges) {
    if (merge.first == first && merge.second == second) return merge.into;
  }
  return {};
}

StreetWords CanonicalStreetWords(std::string_view text) {
  Words words = WordsOf(text);
  StreetWords split;
  for (int i = 0; i < words.count; ++i) {
    AddStreetWord(words.words[size_t(i)], split);
  }
  StreetWords out;
  for (int i = 0; i < split.count; ++i) {
    std::string_view merged;
    if (i + 1 < split.count) {
      merged = MergedWords(split.words[size_t(i)], split.words[size_t(i + 1)]);
    }
    if (merged.empty()) {
      out.Add(split.words[size_t(i)]);
    } else {
      out.Add(merged);
      ++i;
    }
  }
  return out;
}

// A street that is only a box, a route, or a box on a route, in whatever
// words: PO BOX 12, P.O. Box #12, BOX12, PO Drawer 12 and Post Office Box
// 12 are one box. A route (RR, RFD, RURAL ROUTE; HC, HCR, STAR ROUTE; a
// ROUTE only where a box is on it, else it is a highway) and its number,
// and a box and its number, in either order.
struct BoxAddress {
  std::string_view box;    // the box's number; empty for a route alone
  std::string_view kind;   // "PO" or "PMB" (a private mail box)
  std::string_view route;  // "RR", "HC" or "RTE"; empty for no route
  std::string_view route_number;
};

// The number after a box's or route's word at `at`, past "NO"/"NUMBER";
// `at` then past it.
std::string_view NumberAfter(std::span<const std::string_view> words,
                             size_t& at) {
  while (at < words.size() &&
         IsOneOf(words[at], {"NO", "NUM", "NBR", "NUMBER"})) {
    ++at;
  }
  if (at == words.size() || !IsDigit(words[at][0])) return {};
  return words[at++];
}

// A route's word in canonical form ("RFD" is RR, "HCR" HC), or empty for a
// word that is none. A ROUTE (RTE) is one only before its number.
std::string_view RouteWord(std::string_view word, bool number_first) {
  if (word == "RR" || word == "RFD") return "RR";
  if (word == "HC" || word == "HCR") return "HC";
  if (word == "RTE" && !number_first) return "RTE";
  return {};
}

std::optional<BoxAddress> BoxAddressOf(
    std::span<const std::string_view> words) {
  BoxAddress found;
  bool box_word = false;  // a box's word, with or without its number
  for (size_t at = 0; at < words.size();) {
    std::string_view word = words[at++];
    std::string_view route = RouteWord(word, false);
    if (IsOneOf(word, {"PO", "BOX", "DRAWER", "PMB"}) && !box_word) {
      if (word == "PO" && at < words.size() &&
          IsOneOf(words[at], {"BOX", "B", "DRAWER"})) {
        ++at;
      }
      box_word = true;
      found.kind = word == "PMB" ? "PMB" : "PO";
      found.box = NumberAfter(words, at);
      // A box without its number is no box; on a route, the route says
      // where ("3 RR BOX").
      if (found.box.empty() && at < words.size()) return std::nullopt;
    } else if (!route.empty() && found.route.empty()) {
      found.route = route;
      found.route_number = NumberAfter(words, at);
      if (!AllDigits(found.route_number)) return std::nullopt;
    } else if (AllDigits(word) && at < words.size() &&
               !RouteWord(words[at], true).empty() && found.route.empty()) {
      found.route = RouteWord(words[at++], true);  // "3 RR BOX 7"
      found.route_number = word;
    } else {
      return std::nullopt;  // a word of a street
    }
  }
  if (found.box.empty() && (found.route.empty() || found.route == "RTE")) {
    return std::nullopt;
  }
  if (found.kind == "PMB" && !found.route.empty()) return std::nullopt;
  return found;
}

// A box's canonical form: PO BOX 12, PMB 12, RR 2 BOX 12, HC 1 BOX 5, or a
// route alone, RR 2. The box's number is the street's house number.
void AssignBox(const BoxAddress& box, Person& person) {
  std::array<std::string_view, 4> words;
  size_t count = 0;
  if (!box.route.empty()) {
    words[count++] = box.route == "HC" ? "HC" : "RR";
    words[count++] = box.route_number;
  }
  if (!box.box.empty()) {
    std::string_view word = box.kind == "PMB" ? "PMB"
                            : count > 0       ? "BOX"
                                              : "PO BOX";
    words[count++] = word;
    words[count++] = box.box;
  }
  std::array<char, 64> joined;
  Assign(person.street, Join(std::span(words).first(count), joined));
  std::string_view street = person.street.view();
  if (!box.box.empty() && street.size() > box.box.size() &&
      street.ends_with(box.box)) {
    person.house_number_at = uint8_t(street.size() - box.box.size());
    person.house_number_size = uint8_t(box.box.size());
  }
}

// A word that names no street: a number ("12", "12A", "B4"), a letter, a
// unit, a floor or a direction, or the word of a box or route without its
// number.
bool NamesNoStreet(std::string_view word) {
  size_t digits = size_t(std::count_if(word.begin(), word.end(), IsDigit));
  if (digits == word.size() || word.size() == 1) return true;
  if (digits + 1 == word.size() &&
      (IsLetter(word.front()) || IsLetter(word.back()))) {
    return true;
  }
  return IsOneOf(
      word,
      {"APT",    "STE",  "FL",     "FLR",   "FLOOR", "RM",    "ROOM", "BLDG",
       "BLD",    "LOT",  "SPC",    "SPACE", "TRLR",  "NO",    "NUM",  "NBR",
       "NUMBER", "REAR", "FRNT",   "FRONT", "UPPR",  "UPPER", "LOWR", "LOWER",
       "BSMT",   "DEPT", "PH",     "NE",    "NW",    "SE",    "SW",   "PO",
       "BOX",    "PMB",  "DRAWER", "RR",    "HC"});
}

void NormaliseStreet(std::string_view bytes, Person& person) {
  std::array<char, 64> buffer;
  StreetWords words = CanonicalStreetWords(
      std::string_view(buffer.data(), NormaliseInto(bytes, buffer)));
  person.house_number_at = person.house_number_size = 0;
  if (std::optional<BoxAddress> box = BoxAddressOf(words.view())) {
    AssignBox(*box, person);
    return;
  }
  // A house number, a unit and nothing else say nothing of where: blank.
  if (std::all_of(words.view().begin(), words.view().end(), NamesNoStreet)) {
    person.street = {};
    return;
  }
  std::array<char, 64> joined;
  Assign(person.street, Join(words.view(), joined));
  std::string_view street = person.street.view();
  size_t number = 0;
  if (!street.empty() && IsDigit(street[0])) {
    number = std::min(street.find(' '), street.size());
  }
  person.house_number_size = uint8_t(number);
}

LineSketch SketchOf(std::string_view bytes) {
  std::array<char, 64> buffer;
  std::string_view text(buffer.data(), NormaliseInto(bytes, buffer));
  LineSketch sketch;
  if (text.empty()) return sketch;
  sketch.hash = std::max<uint32_t>(Fnv1a32(text), 1);
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    uint32_t pair = uint32_t(uint8_t(text[i])) << 8 | uint8_t(text[i + 1]);
    sketch.bigrams |= uint64_t(1) << ((pair * 2654435761u) >> 26);
  }
  if (text.size() == 1) sketch.bigrams = uint64_t(1) << (uint8_t(text[0]) % 64);
  return sketch;
}

// Whether the line `bytes` holds `name` again: the whole name, or the
// name's family name (its last word of two letters or more that holds no
// digit, as a taken ID's " 2" is none) as one of the line's words.
bool RepeatsName(std::string_view bytes, std::string_view name) {
  if (name.empty()) return false;
  std::array<char, 64> buffer;
  std::string_view text(buffer.data(), NormaliseInto(bytes, buffer));
  if (text.empty()) return false;
  if (text == name) return true;
  std::string_view family;
  size_t end = name.size();
  while (end > 0 && family.empty()) {
    size_t begin = name.rfind(' ', end - 1);
    begin = begin == std::string_view::npos ? 0 : begin + 1;
    std::string_view word = name.substr(begin, end - begin);
    if (word.size() >= 2 && std::none_of(word.begin(), word.end(), IsDigit)) {
      family = word;
    }
    end = begin > 0 ? begin - 1 : 0;
  }
  if (family.empty()) return false;
  size_t at = 0;
  while (at < text.size()) {
    size_t stop = std::min(text.find(' ', at), text.size());
    if (text.substr(at, stop - at) == family) return true;
    at = stop + 1;
  }
  return false;
}

LineSketch Line2SketchOf(std::string_view bytes, const Person& person) {
  LineSketch sketch = SketchOf(bytes);
  sketch.repeats_name = RepeatsName(bytes, person.name.view());
  return sketch;
}

void AddPhone(Person& person, PhoneDigits phone) {
  if (phone.blank()) return;
  for (int i = 0; i < person.phone_count; ++i) {
    if (person.phones[size_t(i)].packed == phone.packed) return;
  }
  if (person.phone_count < Person::kMostPhones) {
    person.phones[person.phone_count++] = phone;
  }
}

int DaysIn(int month) {
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30,
                                  31, 31, 30, 31, 30, 31};
  return kDays[month - 1];
}

void AppendField(uint64_t& hash, std::string_view bytes) {
  hash = Fnv1a64(bytes, Fnv1a64Step(hash, uint8_t(bytes.size())));
}

void AppendFields(uint64_t& hash, const RawFields& raw) {
  for (std::string_view field : {raw.name, raw.birthday, raw.street}) {
    AppendField(hash, field);
  }
  for (std::string_view phone : raw.phones) {
    if (!phone.empty()) AppendField(hash, phone);
  }
  AppendField(hash, raw.line2);
  AppendField(hash, raw.line4);
}

}  // namespace

uint64_t PhoneDigits::Last(int n) const {
  uint64_t value = 0;
  for (int i = std::max(0, size() - n); i < size(); ++i) {
    value = value * 10 + uint64_t(digit(i));
  }
  return value;
}

std::string PhoneDigits::text() const {
  std::string out;
  for (int i = 0; i < size(); ++i) out += char('0' + digit(i));
  return out;
}

PhoneDigits PhoneDigits::Of(std::string_view digits) {
  PhoneDigits phone;
  int n = int(std::min<size_t>(digits.size(), 15));
  for (int i = 0; i < n; ++i) {
    phone.packed |= uint64_t(digits[size_t(i)] - '0') << (4 * i);
  }
  phone.packed |= uint64_t(n) << 60;
  return phone;
}

std::string Birthday::text() const {
  if (blank()) return "";
  char out[16];
  std::snprintf(out, sizeof out, "%02d/%02d/%02d", month, day, yy());
  return out;
}

std::string_view Person::street_name() const {
  std::string_view text = street.view();
  if (house_number_size == 0) return text;
  if (house_number_at == 0) {
    return text.substr(std::min<size_t>(text.size(), house_number_size + 1u));
  }
  std::string_view name = text.substr(0, house_number_at - 1u);
  if (name.ends_with(" BOX")) name.remove_suffix(4);
  return name;
}

std::string NormalisedText(std::string_view bytes, size_t capacity) {
  std::array<char, 64> buffer;
  std::string text(buffer.data(), NormaliseInto(bytes, buffer));
  if (text.size() > capacity) {
    text.resize(capacity);
    while (!text.empty() && text.back() == ' ') text.pop_back();
  }
  return text;
}

PhoneDigits PhoneDigitsOf(std::string_view bytes) {
  std::array<char, 15> digits;
  int count = 0;
  for (unsigned char c : bytes) {
    if (IsDigit(char(c))) {
      if (count == 15) break;
      digits[size_t(count++)] = char(c);
    } else if (Canonical(c) > 1 && count >= 7) {
      break;  // a letter after the number: "AFTER 6 PM", "EXT 12"
    }
  }
  std::string_view text(digits.data(), size_t(count));
  if (text.size() == 11 && text[0] == '1') text.remove_prefix(1);
  if (text.size() < 4) return {};
  if (text.find_first_not_of(text[0]) == std::string_view::npos) return {};
  return PhoneDigits::Of(text);
}

Birthday BirthdayOf(std::string_view bytes) {
  std::array<int, 4> groups{};
  std::array<int, 4> lengths{};
  int count = 0;
  bool in_group = false;
  for (char c : bytes) {
    if (IsDigit(c)) {
      if (!in_group) {
        if (count == 4) return {};
        ++count;
        in_group = true;
      }
      groups[size_t(count - 1)] = groups[size_t(count - 1)] * 10 + (c - '0');
      ++lengths[size_t(count - 1)];
    } else {
      in_group = false;
      if (c != ' ' && c != '/' && c != '-' && c != '.' && c != '\0') return {};
    }
  }
  int month, day, year;
  if (count == 3 && lengths[0] <= 2 && lengths[1] <= 2 &&
      (lengths[2] == 2 || lengths[2] == 4)) {
    month = groups[0];
    day = groups[1];
    year = groups[2] % 100;
  } else if (count == 1 && lengths[0] == 6) {
    month = groups[0] / 10000;
    day = groups[0] / 100 % 100;
    year = groups[0] % 100;
  } else {
    return {};
  }
  if (month < 1 || month > 12 || day < 1 || day > DaysIn(month)) return {};
  Birthday birthday;
  birthday.month = uint8_t(month);
  birthday.day = uint8_t(day);
  birthday.year = uint8_t(year + 1);
  return birthday;
}

Person PersonOfRegistration(const NewUserRecord& record, long number) {
  Person person;
  person.record = int32_t(number);
  NormaliseName(record.user_id(), person.name, person.generation);
  NormaliseStreet(record.street_address(), person);
  person.birthday = BirthdayOf(record.birthday());
  AddPhone(person, PhoneDigitsOf(record.phone()));
  AddPhone(person, PhoneDigitsOf(record.cid_phone()));
  AddPhone(person, PhoneDigitsOf(record.voice_phone()));
  person.line2 = Line2SketchOf(record.mail_line2(), person);
  person.line4 = SketchOf(record.mail_line4());
  return person;
}

Person PersonOfUser(const UserIdRecord& record, long number) {
  Person person;
  person.record = int32_t(number);
  NormaliseName(record.user_id(), person.name, person.generation);
  NormaliseStreet(record.street_address(), person);
  person.birthday = BirthdayOf(record.birthday());
  PhoneDigits phone = PhoneDigitsOf(record.phone());
  if (phone.blank()) {
    std::string_view four = record.phone4();
    if (std::all_of(four.begin(), four.end(), IsDigit)) {
      phone = PhoneDigitsOf(four);
    }
  }
  AddPhone(person, phone);
  person.line2 = Line2SketchOf(record.Field(UserIdRecord::kUnread29), person);
  person.line4 = SketchOf(record.Field(UserIdRecord::kUnread95));
  return person;
}

RawFields RawFieldsOf(const NewUserRecord& record) {
  RawFields raw;
  raw.name = record.user_id();
  raw.birthday = record.birthday();
  raw.street = record.street_address();
  raw.phones = {record.phone(), record.cid_phone(), record.voice_phone()};
  raw.line2 = record.mail_line2();
  raw.line4 = record.mail_line4();
  raw.registration = true;
  return raw;
}

RawFields RawFieldsOf(const UserIdRecord& record) {
  RawFields raw;
  raw.name = record.user_id();
  raw.birthday = record.birthday();
  raw.street = record.street_address();
  raw.phones = {record.phone(), record.phone4(), {}};
  raw.line2 = record.Field(UserIdRecord::kUnread29);
  raw.line4 = record.Field(UserIdRecord::kUnread95);
  return raw;
}

uint64_t Fingerprint(const RawFields& fresh, const RawFields& old) {
  uint64_t hash = kFnv1a64Basis;
  AppendFields(hash, fresh);
  AppendFields(hash, old);
  return hash;
}

std::string FingerprintText(uint64_t fingerprint) {
  char out[17];
  std::snprintf(out, sizeof out, "%016llx",
                static_cast<unsigned long long>(fingerprint));
  return out;
}

}  // namespace bbs
