#include "dupreview/compare.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace bbs {
namespace {

constexpr std::string_view kLevelNames[kLevelKinds] = {"blank",
                                                       "exact",
                                                       "tokens-swapped",
                                                       "nickname",
                                                       "close",
                                                       "initials",
                                                       "shared-word",
                                                       "similar",
                                                       "day-month-swapped",
                                                       "one-digit",
                                                       "year-one-off",
                                                       "all-digits",
                                                       "last7",
                                                       "transposed",
                                                       "last4",
                                                       "number-close-name",
                                                       "same-name",
                                                       "different"};

constexpr std::string_view kFieldNames[kFieldCount] = {
    "name", "birthday", "street", "phone", "line2", "line4"};

// Given names and the names they are short for. A name may stand for more
// than one (PAT), and two short forms of one name are the same name too.
struct Nickname {
  std::string_view nick, full;
};
constexpr Nickname kNicknames[] = {
    {"AL", "ALBERT"},         {"AL", "ALAN"},         {"AL", "ALFRED"},
    {"ALEX", "ALEXANDER"},    {"ANDY", "ANDREW"},     {"DREW", "ANDREW"},
    {"TONY", "ANTHONY"},      {"ABBY", "ABIGAIL"},    {"BARB", "BARBARA"},
    {"BEN", "BENJAMIN"},      {"BENNY", "BENJAMIN"},  {"BETTY", "ELIZABETH"},
    {"BETH", "ELIZABETH"},    {"LIZ", "ELIZABETH"},   {"LIZZIE", "ELIZABETH"},
    {"LIZA", "ELIZABETH"},    {"ELIZA", "ELIZABETH"}, {"BETSY", "ELIZABETH"},
    {"BOB", "ROBERT"},        {"BOBBY", "ROBERT"},    {"ROB", "ROBERT"},
    {"ROBBIE", "ROBERT"},     {"BERT", "ROBERT"},     {"BILL", "WILLIAM"},
    {"BILLY", "WILLIAM"},     {"WILL", "WILLIAM"},    {"WILLIE", "WILLIAM"},
    {"LIAM", "WILLIAM"},      {"BRAD", "BRADLEY"},    {"CATHY", "CATHERINE"},
    {"KATE", "KATHERINE"},    {"KATHY", "KATHERINE"}, {"KATIE", "KATHERINE"},
    {"KATHY", "KATHLEEN"},    {"KAY", "KATHLEEN"},    {"CHRIS", "CHRISTOPHER"},
    {"CHRIS", "CHRISTINE"},   {"CHRIS", "CHRISTINA"}, {"KRIS", "KRISTEN"},
    {"CHUCK", "CHARLES"},     {"CHARLIE", "CHARLES"}, {"CHAS", "CHARLES"},
    {"CINDY", "CYNTHIA"},     {"DAN", "DANIEL"},      {"DANNY", "DANIEL"},
    {"DAVE", "DAVID"},        {"DAVY", "DAVID"},      {"DEB", "DEBORAH"},
    {"DEBBIE", "DEBORAH"},    {"DICK", "RICHARD"},    {"RICK", "RICHARD"},
    {"RICKY", "RICHARD"},     {"RICH", "RICHARD"},    {"RICHIE", "RICHARD"},
    {"DON", "DONALD"},        {"DONNIE", "DONALD"},   {"DOT", "DOROTHY"},
    {"DOTTIE", "DOROTHY"},    {"ED", "EDWARD"},       {"EDDIE", "EDWARD"},
    {"TED", "EDWARD"},        {"TEDDY", "THEODORE"},  {"TED", "THEODORE"},
    {"FRANK", "FRANCIS"},     {"FRANKIE", "FRANK"},   {"FRED", "FREDERICK"},
    {"FREDDIE", "FREDERICK"}, {"GREG", "GREGORY"},    {"HANK", "HENRY"},
    {"HARRY", "HENRY"},       {"JACK", "JOHN"},       {"JOHNNY", "JOHN"},
    {"JON", "JONATHAN"},      {"JAKE", "JACOB"},      {"JIM", "JAMES"},
    {"JIMMY", "JAMES"},       {"JAMIE", "JAMES"},     {"JAN", "JANET"},
    {"JEFF", "JEFFREY"},      {"JEN", "JENNIFER"},    {"JENNY", "JENNIFER"},
    {"JENN", "JENNIFER"},     {"JERRY", "GERALD"},    {"JERRY", "JEROME"},
    {"JESS", "JESSICA"},      {"JESSIE", "JESSICA"},  {"JOE", "JOSEPH"},
    {"JOEY", "JOSEPH"},       {"JOSH", "JOSHUA"},     {"JUDY", "JUDITH"},
    {"KEN", "KENNETH"},       {"KENNY", "KENNETH"},   {"KIM", "KIMBERLY"},
    {"KIMMY", "KIMBERLY"},    {"LARRY", "LAWRENCE"},  {"LEN", "LEONARD"},
    {"LENNY", "LEONARD"},     {"LOU", "LOUIS"},       {"MANDY", "AMANDA"},
    {"MAGGIE", "MARGARET"},   {"MEG", "MARGARET"},    {"PEGGY", "MARGARET"},
    {"MARGE", "MARGARET"},    {"MATT", "MATTHEW"},    {"MEL", "MELISSA"},
    {"MISSY", "MELISSA"},     {"MIKE", "MICHAEL"},    {"MIKEY", "MICHAEL"},
    {"MICK", "MICHAEL"},      {"MICKEY", "MICHAEL"},  {"NATE", "NATHAN"},
    {"NATE", "NATHANIEL"},    {"NICK", "NICHOLAS"},   {"NICKY", "NICHOLAS"},
    {"PAM", "PAMELA"},        {"PAT", "PATRICK"},     {"PAT", "PATRICIA"},
    {"PATTY", "PATRICIA"},    {"TRISH", "PATRICIA"},  {"TRICIA", "PATRICIA"},
    {"PETE", "PETER"},        {"PHIL", "PHILIP"},     {"RAY", "RAYMOND"},
    {"BECKY", "REBECCA"},     {"BECCA", "REBECCA"},   {"RON", "RONALD"},
    {"RONNIE", "RONALD"},     {"SAM", "SAMUEL"},      {"SAMMY", "SAMUEL"},
    {"SAM", "SAMANTHA"},      {"SANDY", "SANDRA"},    {"STEVE", "STEVEN"},
    {"STEVE", "STEPHEN"},     {"STEVIE", "STEVEN"},   {"STEVEN", "STEPHEN"},
    {"STU", "STUART"},        {"SUE", "SUSAN"},       {"SUSIE", "SUSAN"},
    {"SUZY", "SUSAN"},        {"TERRY", "TERRENCE"},  {"TERRY", "TERESA"},
    {"TIM", "TIMOTHY"},       {"TIMMY", "TIMOTHY"},   {"TOM", "THOMAS"},
    {"TOMMY", "THOMAS"},      {"VINCE", "VINCENT"},   {"VICKY", "VICTORIA"},
    {"WALT", "WALTER"},       {"ZACH", "ZACHARY"},    {"ASH", "ASHLEY"},
    {"SHELLY", "MICHELLE"},   {"ANGIE", "ANGELA"},    {"BREN", "BRENDA"},
    {"KAREN", "KATHERINE"},   {"LAURIE", "LAURA"},    {"NAN", "NANCY"},
    {"SHARI", "SHARON"},      {"EM", "EMILY"},        {"EMMY", "EMILY"},
    {"AMY", "AMELIA"},        {"ANNIE", "ANNA"},      {"ANN", "ANNA"},
    {"ANNE", "ANNA"},         {"ANN", "ANNE"},        {"RAND", "RANDALL"},
    {"RANDY", "RANDALL"},     {"GARY", "GARRETT"},    {"JUSTY", "JUSTIN"},
    {"BRANDY", "BRANDON"},    {"TY", "TYLER"},        {"RYAN", "BRYAN"},
    {"BRIAN", "BRYAN"},       {"ERIK", "ERIC"},       {"JOHN", "JON"},
    {"SCOTTY", "SCOTT"},      {"DENNY", "DENNIS"},    {"GEORGIE", "GEORGE"},
    {"JACKIE", "JACQUELINE"}, {"LINDY", "LINDA"},     {"SHIRL", "SHIRLEY"},
};

// Each given name of the table with each full name it may stand for (a
// full name stands for itself, a short form of a short form for the full
// name of both), sorted by the given name for a binary search.
const std::vector<Nickname>& NameGroups() {
  static const std::vector<Nickname> groups = [] {
    std::vector<Nickname> out;
    for (const Nickname& x : kNicknames) {
      out.push_back(x);
      out.push_back({x.full, x.full});
      for (const Nickname& y : kNicknames) {
        if (y.nick == x.full) out.push_back({x.nick, y.full});
      }
    }
    std::sort(out.begin(), out.end(), [](const Nickname& p, const Nickname& q) {
      return p.nick != q.nick ? p.nick < q.nick : p.full < q.full;
    });
    out.erase(std::unique(out.begin(), out.end(),
                          [](const Nickname& p, const Nickname& q) {
                            return p.nick == q.nick && p.full == q.full;
                          }),
              out.end());
    return out;
  }();
  return groups;
}

std::span<const Nickname> GroupsOf(std::string_view word) {
  const std::vector<Nickname>& groups = NameGroups();
  auto [from, to] = std::equal_range(
      groups.begin(), groups.end(), Nickname{word, {}},
      [](const Nickname& p, const Nickname& q) { return p.nick < q.nick; });
  return {from, to};
}

// Two given names of one person: the same, or forms of one full name.
bool SameGivenName(std::string_view a, std::string_view b) {
  if (a == b) return true;
  std::span<const Nickname> ga = GroupsOf(a);
  if (ga.empty()) return false;
  for (const Nickname& x : GroupsOf(b)) {
    for (const Nickname& y : ga) {
      if (x.full == y.full) return true;
    }
  }
  return false;
}

// The words of a normalised name (at most 8).
struct Tokens {
  std::array<std::string_view, 8> words;
  int count = 0;
};
Tokens TokensOf(std::string_view text) {
  Tokens out;
  size_t at = 0;
  while (at < text.size() && out.count < 8) {
    size_t end = std::min(text.find(' ', at), text.size());
    out.words[size_t(out.count++)] = text.substr(at, end - at);
    at = end + 1;
  }
  return out;
}

// The text of `tokens` in sorted order, joined by blanks, into `out`.
std::string_view SortedText(Tokens tokens, std::array<char, 64>& out) {
  std::sort(tokens.words.begin(), tokens.words.begin() + tokens.count);
  size_t size = 0;
  for (int i = 0; i < tokens.count; ++i) {
    if (i > 0) out[size++] = ' ';
    std::string_view word = tokens.words[size_t(i)];
    size_t n = std::min(word.size(), out.size() - 1 - size);
    std::copy_n(word.begin(), n, out.begin() + ptrdiff_t(size));
    size += n;
  }
  return {out.data(), size};
}

// Whether the Jaro-Winkler similarity of `a` and `b` is at least `least`.
// Most pairs compared are far apart, and a bound settles them first: a byte
// whose letter the other string lacks matches nothing, so no more bytes
// match than either string has of the other's letters, and the common
// prefix adds at most 0.4 of what the Jaro similarity leaves.
bool JaroWinklerAtLeast(std::string_view a, std::string_view b, double least) {
  if (a.empty() || b.empty()) return least <= 0;
  uint64_t letters_a = 0, letters_b = 0;
  for (unsigned char c : a) letters_a |= uint64_t(1) << (c & 63);
  for (unsigned char c : b) letters_b |= uint64_t(1) << (c & 63);
  int in_b = 0, in_a = 0;
  for (unsigned char c : a) in_b += int(letters_b >> (c & 63) & 1);
  for (unsigned char c : b) in_a += int(letters_a >> (c & 63) & 1);
  double m = std::min(in_a, in_b);
  double jaro = (m / double(a.size()) + m / double(b.size()) + 1.0) / 3.0;
  if (jaro + 0.4 * (1.0 - jaro) < least) return false;
  return JaroWinkler(a, b) >= least;
}

// Whether the remaining words of two names pair up one to one, each pair a
// Jaro-Winkler of at least `least`.
bool PairUp(std::span<const std::string_view> a,
            std::span<const std::string_view> b, double least) {
  if (a.size() != b.size() || a.empty()) return false;
  std::array<bool, 8> used{};
  for (std::string_view word : a) {
    int best = -1;
    double best_score = least;
    for (size_t j = 0; j < b.size(); ++j) {
      if (used[j] || !JaroWinklerAtLeast(word, b[j], best_score)) continue;
      double score = JaroWinkler(word, b[j]);
      if (score >= best_score) {
        best = int(j);
        best_score = score;
      }
    }
    if (best < 0) return false;
    used[size_t(best)] = true;
  }
  return true;
}

// The digits of two numbers differ in one place or in two neighbouring
// places swapped, over their last `n` digits.
bool OneDigitOrSwapped(const PhoneDigits& a, const PhoneDigits& b, int n) {
  int first = -1, second = -1, count = 0;
  for (int i = 1; i <= n; ++i) {
    int x = a.digit(a.size() - i), y = b.digit(b.size() - i);
    if (x == y) continue;
    if (++count > 2) return false;
    (count == 1 ? first : second) = i;
  }
  if (count == 1) return true;
  if (count != 2 || second != first + 1) return false;
  return a.digit(a.size() - first) == b.digit(b.size() - second) &&
         a.digit(a.size() - second) == b.digit(b.size() - first);
}

Level ComparePhone(const PhoneDigits& a, const PhoneDigits& b) {
  if (a.packed == b.packed) return Level::kAllDigits;
  int shorter = std::min(a.size(), b.size());
  if (shorter >= 7) {
    if (a.Last(7) == b.Last(7)) return Level::kLast7;
    if (OneDigitOrSwapped(a, b, std::min(shorter, 10))) {
      return Level::kTransposed;
    }
  }
  if (shorter >= 4 && a.Last(4) == b.Last(4)) return Level::kLast4;
  return Level::kDifferent;
}

// Two house numbers one digit apart or with two neighbouring digits swapped.
bool NumbersClose(std::string_view a, std::string_view b) {
  if (a.size() != b.size() || a.empty()) return false;
  int first = -1, count = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    if (++count > 2) return false;
    if (count == 1) first = int(i);
    if (count == 2 && (int(i) != first + 1 || a[i] != b[size_t(first)] ||
                       b[i] != a[size_t(first)])) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string_view FieldName(Field field) { return kFieldNames[size_t(field)]; }

std::optional<Field> FieldNamed(std::string_view name) {
  for (Field field : kFields) {
    if (FieldName(field) == name) return field;
  }
  return std::nullopt;
}

std::string_view LevelName(Level level) { return kLevelNames[size_t(level)]; }

std::optional<Level> LevelNamed(std::string_view name) {
  for (int i = 0; i < kLevelKinds; ++i) {
    if (kLevelNames[i] == name) return Level(i);
  }
  return std::nullopt;
}

double JaroWinkler(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) return 0.0;
  if (a == b) return 1.0;
  if (a.size() > 64) a = a.substr(0, 64);
  if (b.size() > 64) b = b.substr(0, 64);
  if (a.size() > b.size()) std::swap(a, b);
  const int la = int(a.size()), lb = int(b.size());
  const int window = std::max(0, lb / 2 - 1);
  // Where each byte stands in b, by its low six bits (upper-case letters,
  // digits and the blank never share them; other bytes are checked).
  std::array<uint64_t, 64> where{};
  for (int j = 0; j < lb; ++j)
    where[uint8_t(b[size_t(j)]) & 63] |= uint64_t(1) << j;
  uint64_t matched_a = 0, matched_b = 0;
  int matches = 0;
  for (int i = 0; i < la; ++i) {
    int from = std::max(0, i - window), to = std::min(lb - 1, i + window);
    uint64_t span = (to == 63 ? ~uint64_t(0) : (uint64_t(1) << (to + 1)) - 1) &
                    ~((uint64_t(1) << from) - 1);
    uint64_t free = where[uint8_t(a[size_t(i)]) & 63] & span & ~matched_b;
    while (free != 0) {
      int j = std::countr_zero(free);
      if (b[size_t(j)] == a[size_t(i)]) {
        matched_a |= uint64_t(1) << i;
        matched_b |= uint64_t(1) << j;
        ++matches;
        break;
      }
      free &= free - 1;
    }
  }
  if (matches == 0) return 0.0;
  int half_transpositions = 0;
  uint64_t rest_a = matched_a, rest_b = matched_b;
  while (rest_a != 0) {
    int i = std::countr_zero(rest_a), j = std::countr_zero(rest_b);
    rest_a &= rest_a - 1;
    rest_b &= rest_b - 1;
    if (a[size_t(i)] != b[size_t(j)]) ++half_transpositions;
  }
  double m = matches;
  double jaro = (m / la + m / lb + (m - half_transpositions / 2.0) / m) / 3.0;
  int prefix = 0;
  while (prefix < 4 && prefix < la && a[size_t(prefix)] == b[size_t(prefix)]) {
    ++prefix;
  }
  return jaro + prefix * 0.1 * (1.0 - jaro);
}

std::string_view FullNameOf(std::string_view word) {
  for (const Nickname& x : kNicknames) {
    if (x.nick == word) return x.full;
  }
  return word;
}

Level CompareNames(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) return Level::kBlank;
  if (a == b) return Level::kExact;
  Tokens ta = TokensOf(a), tb = TokensOf(b);
  std::array<char, 64> sa_buffer, sb_buffer;
  std::string_view sorted_a, sorted_b;
  auto sort = [&] {
    if (sorted_a.empty()) {
      sorted_a = SortedText(ta, sa_buffer);
      sorted_b = SortedText(tb, sb_buffer);
    }
  };
  if (a.size() == b.size() && ta.count == tb.count) {
    sort();
    if (sorted_a == sorted_b) return Level::kTokensSwapped;
  }

  // The words of each name that the other does not hold as they are.
  std::array<bool, 8> used_b{};
  std::array<std::string_view, 8> rest_a, rest_b;
  int na = 0, nb = 0;
  for (int i = 0; i < ta.count; ++i) {
    bool found = false;
    for (int j = 0; j < tb.count && !found; ++j) {
      if (!used_b[size_t(j)] && ta.words[size_t(i)] == tb.words[size_t(j)]) {
        used_b[size_t(j)] = found = true;
      }
    }
    if (!found) rest_a[size_t(na++)] = ta.words[size_t(i)];
  }
  for (int j = 0; j < tb.count; ++j) {
    if (!used_b[size_t(j)]) rest_b[size_t(nb++)] = tb.words[size_t(j)];
  }

  // Single letters standing for a word of the other name are initials;
  // single letters that stand for nothing there were left out.
  std::array<std::string_view, 8> long_a, long_b;
  int la = 0, lb = 0, loose_a = 0, loose_b = 0, initials = 0;
  std::array<bool, 8> taken_a{}, taken_b{};
  for (int i = 0; i < na; ++i) {
    if (rest_a[size_t(i)].size() != 1) continue;
    for (int j = 0; j < nb; ++j) {
      if (!taken_b[size_t(j)] && rest_b[size_t(j)].size() > 1 &&
          rest_b[size_t(j)][0] == rest_a[size_t(i)][0]) {
        taken_a[size_t(i)] = taken_b[size_t(j)] = true;
        ++initials;
        break;
      }
    }
  }
  for (int j = 0; j < nb; ++j) {
    if (taken_b[size_t(j)] || rest_b[size_t(j)].size() != 1) continue;
    for (int i = 0; i < na; ++i) {
      if (!taken_a[size_t(i)] && rest_a[size_t(i)].size() > 1 &&
          rest_a[size_t(i)][0] == rest_b[size_t(j)][0]) {
        taken_a[size_t(i)] = taken_b[size_t(j)] = true;
        ++initials;
        break;
      }
    }
  }
  for (int i = 0; i < na; ++i) {
    if (taken_a[size_t(i)]) continue;
    if (rest_a[size_t(i)].size() == 1) {
      ++loose_a;
    } else {
      long_a[size_t(la++)] = rest_a[size_t(i)];
    }
  }
  for (int j = 0; j < nb; ++j) {
    if (taken_b[size_t(j)]) continue;
    if (rest_b[size_t(j)].size() == 1) {
      ++loose_b;
    } else {
      long_b[size_t(lb++)] = rest_b[size_t(j)];
    }
  }
  bool kept_word = ta.count > na;  // some word agrees as it is
  if (la == 1 && lb == 1 && kept_word && SameGivenName(long_a[0], long_b[0])) {
    return Level::kNickname;
  }
  if (PairUp(std::span(long_a).first(size_t(la)),
             std::span(long_b).first(size_t(lb)), 0.88) &&
      (loose_a == 0 || loose_b == 0)) {
    return Level::kClose;
  }
  // Words written together or apart: "MARY ANN", "MARYANN".
  if (la + lb > 0 &&
      std::count(a.begin(), a.end(), ' ') !=
          std::count(b.begin(), b.end(), ' ') &&
      JaroWinklerAtLeast(a, b, 0.94)) {
    std::array<char, 64> ja, jb;
    size_t sa = 0, sb = 0;
    for (char c : a)
      if (c != ' ') ja[sa++] = c;
    for (char c : b)
      if (c != ' ') jb[sb++] = c;
    if (std::string_view(ja.data(), sa) == std::string_view(jb.data(), sb)) {
      return Level::kClose;
    }
  }
  if (la == 0 && lb == 0 && (loose_a == 0 || loose_b == 0) &&
      (initials > 0 || loose_a + loose_b > 0)) {
    return Level::kInitials;
  }
  if (kept_word) return Level::kSharedWord;
  // Names alike as a whole begin a word with one letter at least: a
  // misspelt name keeps most initials. The rest, nearly every pair, need
  // no letter-by-letter comparison.
  uint32_t initials_a = 0, initials_b = 0;
  for (int i = 0; i < ta.count; ++i) {
    initials_a |= uint32_t(1) << (ta.words[size_t(i)][0] & 31);
  }
  for (int j = 0; j < tb.count; ++j) {
    initials_b |= uint32_t(1) << (tb.words[size_t(j)][0] & 31);
  }
  if ((initials_a & initials_b) == 0) return Level::kDifferent;
  if (JaroWinklerAtLeast(a, b, 0.80)) return Level::kSimilar;
  // The same bytes sorted by word: the bound above holds for them too.
  sort();
  if ((sorted_a != a || sorted_b != b) &&
      JaroWinklerAtLeast(sorted_a, sorted_b, 0.80)) {
    return Level::kSimilar;
  }
  return Level::kDifferent;
}

Level CompareBirthdays(const Birthday& a, const Birthday& b) {
  if (a.blank() || b.blank()) return Level::kBlank;
  if (a.month == b.month && a.day == b.day && a.year == b.year) {
    return Level::kExact;
  }
  if (a.month == b.day && a.day == b.month && a.year == b.year) {
    return Level::kDayMonthSwapped;
  }
  std::array<int, 6> x = {a.month / 10, a.month % 10, a.day / 10,
                          a.day % 10,   a.yy() / 10,  a.yy() % 10};
  std::array<int, 6> y = {b.month / 10, b.month % 10, b.day / 10,
                          b.day % 10,   b.yy() / 10,  b.yy() % 10};
  int first = -1, count = 0;
  bool swapped = true;
  for (int i = 0; i < 6; ++i) {
    if (x[size_t(i)] == y[size_t(i)]) continue;
    ++count;
    if (count == 1) first = i;
    if (count == 2) {
      swapped = i == first + 1 && x[size_t(i)] == y[size_t(first)] &&
                y[size_t(i)] == x[size_t(first)];
    }
  }
  if (count == 1 || (count == 2 && swapped)) return Level::kOneDigit;
  int years = std::abs(a.yy() - b.yy());
  if (a.month == b.month && a.day == b.day && (years == 1 || years == 99)) {
    return Level::kYearOneOff;
  }
  return Level::kDifferent;
}

Level CompareStreets(const Person& a, const Person& b) {
  if (a.street.blank() || b.street.blank()) return Level::kBlank;
  std::string_view sa = a.street.view(), sb = b.street.view();
  if (sa == sb) return Level::kExact;
  std::string_view na = a.house_number(), nb = b.house_number();
  std::string_view ma = a.street_name(), mb = b.street_name();
  bool same_number = na == nb;
  if (same_number && !na.empty()) {
    // One house number: the names decide. Names too far apart for
    // number-close-name leave the whole street short of close too, but
    // for a pair of very short names, which the whole street decides.
    bool near = JaroWinklerAtLeast(ma, mb, 0.70);
    if ((near || ma.size() < 4 || mb.size() < 4) &&
        JaroWinklerAtLeast(sa, sb, 0.92)) {
      return Level::kClose;
    }
    if (near) return Level::kNumberCloseName;
  } else if ((same_number || NumbersClose(na, nb)) &&
             JaroWinklerAtLeast(sa, sb, 0.92)) {
    return Level::kClose;
  }
  if (!ma.empty() && ma == mb) return Level::kSameName;
  return Level::kDifferent;
}

Level ComparePhones(std::span<const PhoneDigits> a,
                    std::span<const PhoneDigits> b) {
  Level best = Level::kBlank;
  int best_index = kMostLevels;
  for (const PhoneDigits& x : a) {
    if (x.blank()) continue;
    for (const PhoneDigits& y : b) {
      if (y.blank()) continue;
      Level level = ComparePhone(x, y);
      int index = LevelIndex(Field::kPhone, level);
      if (index < best_index) {
        best = level;
        best_index = index;
      }
    }
  }
  return best;
}

Level CompareLines(const LineSketch& a, const LineSketch& b) {
  if (a.blank() || b.blank()) return Level::kBlank;
  if (a.hash == b.hash) return Level::kExact;
  int shared = std::popcount(a.bigrams & b.bigrams);
  int either = std::popcount(a.bigrams | b.bigrams);
  if (either > 0 && shared * 10 >= either * 6) return Level::kClose;
  return Level::kDifferent;
}

Comparison Compare(const Person& fresh, const Person& old) {
  Comparison c;
  c[Field::kName] = CompareNames(fresh.name.view(), old.name.view());
  c[Field::kBirthday] = CompareBirthdays(fresh.birthday, old.birthday);
  c[Field::kStreet] = CompareStreets(fresh, old);
  c[Field::kPhone] =
      ComparePhones(std::span(fresh.phones).first(fresh.phone_count),
                    std::span(old.phones).first(old.phone_count));
  c[Field::kLine2] = CompareLines(fresh.line2, old.line2);
  c[Field::kLine4] = CompareLines(fresh.line4, old.line4);
  return c;
}

}  // namespace bbs
