#include "dupreview/fields/name.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "dupreview/fields/jaro_winkler.h"

namespace bbs {
namespace {

// Given names and the names they are short for. A name may stand for more
// than one (PAT), and two short forms of one name are the same name too.
struct Nickname {
  std::string_view nick, full;
};
constexpr Nickname kNicknames[] = {
    {"AL", "ALBERT"},         {"AL", "ALAN"},
    {"AL", "ALFRED"},         {"ALEX", "ALEXANDER"},
    {"ANDY", "ANDREW"},       {"DREW", "ANDREW"},
    {"TONY", "ANTHONY"},      {"ABBY", "ABIGAIL"},
    {"BARB", "BARBARA"},      {"BEN", "BENJAMIN"},
    {"BENNY", "BENJAMIN"},    {"BETTY", "ELIZABETH"},
    {"BETH", "ELIZABETH"},    {"LIZ", "ELIZABETH"},
    {"LIZZIE", "ELIZABETH"},  {"LIZA", "ELIZABETH"},
    {"ELIZA", "ELIZABETH"},   {"BETSY", "ELIZABETH"},
    {"BOB", "ROBERT"},        {"BOBBY", "ROBERT"},
    {"ROB", "ROBERT"},        {"ROBBIE", "ROBERT"},
    {"BERT", "ROBERT"},       {"BILL", "WILLIAM"},
    {"BILLY", "WILLIAM"},     {"WILL", "WILLIAM"},
    {"WILLIE", "WILLIAM"},    {"LIAM", "WILLIAM"},
    {"BRAD", "BRADLEY"},      {"CATHY", "CATHERINE"},
    {"KATE", "KATHERINE"},    {"KATHY", "KATHERINE"},
    {"KATIE", "KATHERINE"},   {"KATHY", "KATHLEEN"},
    {"KAY", "KATHLEEN"},      {"CHRIS", "CHRISTOPHER"},
    {"CHRIS", "CHRISTINE"},   {"CHRIS", "CHRISTINA"},
    {"KRIS", "KRISTEN"},      {"CHUCK", "CHARLES"},
    {"CHARLIE", "CHARLES"},   {"CHAS", "CHARLES"},
    {"CINDY", "CYNTHIA"},     {"DAN", "DANIEL"},
    {"DANNY", "DANIEL"},      {"DAVE", "DAVID"},
    {"DAVY", "DAVID"},        {"DEB", "DEBORAH"},
    {"DEBBIE", "DEBORAH"},    {"DICK", "RICHARD"},
    {"RICK", "RICHARD"},      {"RICKY", "RICHARD"},
    {"RICH", "RICHARD"},      {"RICHIE", "RICHARD"},
    {"DON", "DONALD"},        {"DONNIE", "DONALD"},
    {"DOT", "DOROTHY"},       {"DOTTIE", "DOROTHY"},
    {"ED", "EDWARD"},         {"EDDIE", "EDWARD"},
    {"TED", "EDWARD"},        {"TEDDY", "THEODORE"},
    {"TED", "THEODORE"},      {"FRANK", "FRANCIS"},
    {"FRANKIE", "FRANK"},     {"FRED", "FREDERICK"},
    {"FREDDIE", "FREDERICK"}, {"GREG", "GREGORY"},
    {"HANK", "HENRY"},        {"HARRY", "HENRY"},
    {"JACK", "JOHN"},         {"JOHNNY", "JOHN"},
    {"JON", "JONATHAN"},      {"JAKE", "JACOB"},
    {"JIM", "JAMES"},         {"JIMMY", "JAMES"},
    {"JAMIE", "JAMES"},       {"JAN", "JANET"},
    {"JEFF", "JEFFREY"},      {"JEN", "JENNIFER"},
    {"JENNY", "JENNIFER"},    {"JENN", "JENNIFER"},
    {"JERRY", "GERALD"},      {"JERRY", "JEROME"},
    {"JESS", "JESSICA"},      {"JESSIE", "JESSICA"},
    {"JOE", "JOSEPH"},        {"JOEY", "JOSEPH"},
    {"JOSH", "JOSHUA"},       {"JUDY", "JUDITH"},
    {"KEN", "KENNETH"},       {"KENNY", "KENNETH"},
    {"KIM", "KIMBERLY"},      {"KIMMY", "KIMBERLY"},
    {"LARRY", "LAWRENCE"},    {"LEN", "LEONARD"},
    {"LENNY", "LEONARD"},     {"LOU", "LOUIS"},
    {"MANDY", "AMANDA"},      {"MAGGIE", "MARGARET"},
    {"MEG", "MARGARET"},      {"PEGGY", "MARGARET"},
    {"MARGE", "MARGARET"},    {"MATT", "MATTHEW"},
    {"MEL", "MELISSA"},       {"MISSY", "MELISSA"},
    {"MIKE", "MICHAEL"},      {"MIKEY", "MICHAEL"},
    {"MICK", "MICHAEL"},      {"MICKEY", "MICHAEL"},
    {"NATE", "NATHAN"},       {"NATE", "NATHANIEL"},
    {"NICK", "NICHOLAS"},     {"NICKY", "NICHOLAS"},
    {"PAM", "PAMELA"},        {"PAT", "PATRICK"},
    {"PAT", "PATRICIA"},      {"PATTY", "PATRICIA"},
    {"TRISH", "PATRICIA"},    {"TRICIA", "PATRICIA"},
    {"PETE", "PETER"},        {"PHIL", "PHILIP"},
    {"RAY", "RAYMOND"},       {"BECKY", "REBECCA"},
    {"BECCA", "REBECCA"},     {"RON", "RONALD"},
    {"RONNIE", "RONALD"},     {"SAM", "SAMUEL"},
    {"SAMMY", "SAMUEL"},      {"SAM", "SAMANTHA"},
    {"SANDY", "SANDRA"},      {"STEVE", "STEVEN"},
    {"STEVE", "STEPHEN"},     {"STEVIE", "STEVEN"},
    {"STEVEN", "STEPHEN"},    {"STU", "STUART"},
    {"SUE", "SUSAN"},         {"SUSIE", "SUSAN"},
    {"SUZY", "SUSAN"},        {"TERRY", "TERRENCE"},
    {"TERRY", "TERESA"},      {"TIM", "TIMOTHY"},
    {"TIMMY", "TIMOTHY"},     {"TOM", "THOMAS"},
    {"TOMMY", "THOMAS"},      {"VINCE", "VINCENT"},
    {"VICKY", "VICTORIA"},    {"WALT", "WALTER"},
    {"ZACH", "ZACHARY"},      {"ASH", "ASHLEY"},
    {"SHELLY", "MICHELLE"},   {"ANGIE", "ANGELA"},
    {"BREN", "BRENDA"},       {"KAREN", "KATHERINE"},
    {"LAURIE", "LAURA"},      {"NAN", "NANCY"},
    {"SHARI", "SHARON"},      {"EM", "EMILY"},
    {"EMMY", "EMILY"},        {"AMY", "AMELIA"},
    {"ANNIE", "ANNA"},        {"ANN", "ANNA"},
    {"ANNE", "ANNA"},         {"ANN", "ANNE"},
    {"RAND", "RANDALL"},      {"RANDY", "RANDALL"},
    {"GARY", "GARRETT"},      {"JUSTY", "JUSTIN"},
    {"BRANDY", "BRANDON"},    {"TY", "TYLER"},
    {"RYAN", "BRYAN"},        {"BRIAN", "BRYAN"},
    {"ERIK", "ERIC"},         {"JOHN", "JON"},
    {"SCOTTY", "SCOTT"},      {"DENNY", "DENNIS"},
    {"GEORGIE", "GEORGE"},    {"JACKIE", "JACQUELINE"},
    {"LINDY", "LINDA"},       {"SHIRL", "SHIRLEY"},
    {"CATE", "CATHERINE"},    {"CAT", "CATHERINE"},
    {"KATE", "CATHERINE"},    {"CATHY", "CATHERINE"},
    {"KATHY", "CATHERINE"},   {"KATHERINE", "CATHERINE"},
    {"GINNY", "VIRGINIA"},    {"GINGER", "VIRGINIA"},
    {"TORI", "VICTORIA"},     {"VICKI", "VICTORIA"},
    {"VICKIE", "VICTORIA"},   {"TESS", "THERESA"},
    {"TESSA", "THERESA"},     {"TERRI", "THERESA"},
    {"TERRY", "THERESA"},     {"TERESA", "THERESA"},
    {"TERRI", "TERESA"},      {"SALLY", "SARAH"},
    {"SADIE", "SARAH"},       {"POLLY", "MARY"},
    {"MOLLY", "MARY"},        {"MAMIE", "MARY"},
    {"NED", "EDWARD"},        {"NED", "EDMUND"},
    {"ED", "EDMUND"},         {"BERT", "ALBERT"},
    {"BERT", "HERBERT"},      {"HERB", "HERBERT"},
    {"BERNIE", "BERNARD"},    {"CARRIE", "CAROLINE"},
    {"CARRIE", "CAROL"},      {"CONNIE", "CONSTANCE"},
    {"DOUG", "DOUGLAS"},      {"ELLIE", "ELEANOR"},
    {"NELL", "ELEANOR"},      {"NELLIE", "ELLEN"},
    {"FRAN", "FRANCES"},      {"FRANNIE", "FRANCES"},
    {"GABE", "GABRIEL"},      {"GENE", "EUGENE"},
    {"GERRY", "GERALD"},      {"GUS", "AUGUST"},
    {"GUS", "AUGUSTUS"},      {"IKE", "ISAAC"},
    {"IZZY", "ISABEL"},       {"LIBBY", "ELIZABETH"},
    {"LISA", "ELIZABETH"},    {"ELSIE", "ELIZABETH"},
    {"LES", "LESLIE"},        {"LES", "LESTER"},
    {"MANNY", "EMMANUEL"},    {"MARTY", "MARTIN"},
    {"MAX", "MAXWELL"},       {"MITCH", "MITCHELL"},
    {"NIKKI", "NICOLE"},      {"OLLIE", "OLIVER"},
    {"PATSY", "PATRICIA"},    {"PENNY", "PENELOPE"},
    {"REGGIE", "REGINALD"},   {"ROSIE", "ROSE"},
    {"ROSIE", "ROSEMARY"},    {"RUSS", "RUSSELL"},
    {"SHERRY", "SHARON"},     {"SID", "SIDNEY"},
    {"STAN", "STANLEY"},      {"TAMMY", "TAMARA"},
    {"TINA", "CHRISTINA"},    {"TINA", "CHRISTINE"},
    {"TONI", "ANTOINETTE"},   {"TRUDY", "GERTRUDE"},
    {"VAL", "VALERIE"},       {"VERN", "VERNON"},
    {"VINNIE", "VINCENT"},    {"WALLY", "WALTER"},
    {"WES", "WESLEY"},        {"ZEKE", "EZEKIEL"},
    {"HAL", "HAROLD"},        {"HAL", "HENRY"},
    {"JOHNNY", "JONATHAN"},   {"JACK", "JACKSON"},
    {"MARGIE", "MARGARET"},   {"GRETA", "MARGARET"},
    {"DEE", "DEIDRE"},        {"DEBRA", "DEBORAH"},
    {"CHERYL", "SHERYL"},     {"JODY", "JOSEPH"},
    {"JODI", "JUDITH"},       {"ANDIE", "ANDREA"},
    {"BECKY", "REBEKAH"},     {"ALLIE", "ALLISON"},
    {"ALLY", "ALLISON"},      {"SHELLY", "SHELLEY"},
    {"RICK", "FREDERICK"},    {"FRITZ", "FREDERICK"},

    {"MICKY", "MICHAEL"},     {"MIKEY", "MICHAEL"},
    {"BOBBIE", "ROBERTA"},    {"BERTIE", "ALBERTA"},
    {"LOU", "LOUISE"},        {"LULU", "LOUISE"},
    {"DORIE", "DORIS"},       {"DOTTY", "DOROTHY"},
    {"TOMMIE", "THOMAS"},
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

// A word's run of a sorted table, found by hashing: names are looked up for
// very many pairs, and a binary search over strings costs a dozen
// comparisons each time.
using WordRuns =
    std::unordered_map<std::string_view, std::span<const Nickname>>;
template <typename Key>
WordRuns RunsOf(const std::vector<Nickname>& sorted, Key key) {
  WordRuns runs;
  for (size_t at = 0; at < sorted.size();) {
    size_t end = at;
    while (end < sorted.size() && key(sorted[end]) == key(sorted[at])) ++end;
    runs.emplace(key(sorted[at]), std::span(sorted).subspan(at, end - at));
    at = end;
  }
  return runs;
}

std::span<const Nickname> GroupsOf(std::string_view word) {
  static const WordRuns runs =
      RunsOf(NameGroups(), [](const Nickname& x) { return x.nick; });
  auto found = runs.find(word);
  return found == runs.end() ? std::span<const Nickname>() : found->second;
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

// Whether a single letter is the initial of the word or of a full name the
// word is short for ("W" of BILL, for WILLIAM).
bool InitialOf(std::string_view letter, std::string_view word) {
  if (letter.size() != 1 || word.empty()) return false;
  if (word[0] == letter[0]) return true;
  for (const Nickname& x : GroupsOf(word)) {
    if (x.full[0] == letter[0]) return true;
  }
  return false;
}

// The text of `tokens` in sorted order, joined by blanks, into `out`.
std::string_view SortedText(NameWords tokens, std::array<char, 64>& out) {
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

// One name's words past those both names hold as they are, sorted out
// against the other name's: a single letter standing for one of the other
// name's words is an initial; a single letter standing for nothing there
// was left out (loose); the rest are words.
struct Rest {
  std::array<std::string_view, 8> unshared;
  int unshared_count = 0;
  std::array<bool, 8> initial{};  // paired as an initial, either way
  std::array<std::string_view, 8> words;
  int word_count = 0;
  int loose = 0;

  std::span<const std::string_view> Words() const {
    return std::span(words).first(size_t(word_count));
  }
};

// The words of each name that the other does not hold as they are.
void Unshared(const NameWords& ta, const NameWords& tb, Rest& a, Rest& b) {
  std::array<bool, 8> used_b{};
  for (int i = 0; i < ta.count; ++i) {
    bool found = false;
    for (int j = 0; j < tb.count && !found; ++j) {
      if (!used_b[size_t(j)] && ta.words[size_t(i)] == tb.words[size_t(j)]) {
        used_b[size_t(j)] = found = true;
      }
    }
    if (!found) a.unshared[size_t(a.unshared_count++)] = ta.words[size_t(i)];
  }
  for (int j = 0; j < tb.count; ++j) {
    if (!used_b[size_t(j)]) {
      b.unshared[size_t(b.unshared_count++)] = tb.words[size_t(j)];
    }
  }
}

// Pairs each single letter of `letters` with the first word of `words`,
// not yet paired, that it begins; returns how many it paired.
int PairInitials(Rest& letters, Rest& words) {
  int paired = 0;
  for (int i = 0; i < letters.unshared_count; ++i) {
    std::string_view letter = letters.unshared[size_t(i)];
    if (letters.initial[size_t(i)] || letter.size() != 1) continue;
    for (int j = 0; j < words.unshared_count; ++j) {
      std::string_view word = words.unshared[size_t(j)];
      if (!words.initial[size_t(j)] && word.size() > 1 &&
          word[0] == letter[0]) {
        letters.initial[size_t(i)] = words.initial[size_t(j)] = true;
        ++paired;
        break;
      }
    }
  }
  return paired;
}

// The words and the loose letters of what no initial took.
void SortOut(Rest& rest) {
  for (int i = 0; i < rest.unshared_count; ++i) {
    if (rest.initial[size_t(i)]) continue;
    if (rest.unshared[size_t(i)].size() == 1) {
      ++rest.loose;
    } else {
      rest.words[size_t(rest.word_count++)] = rest.unshared[size_t(i)];
    }
  }
}

// The same letters written as one word or two: "MARY ANN", "MARYANN".
bool SameLettersJoined(std::string_view a, std::string_view b) {
  if (std::count(a.begin(), a.end(), ' ') ==
          std::count(b.begin(), b.end(), ' ') ||
      !JaroWinklerAtLeast(a, b, 0.94)) {
    return false;
  }
  std::array<char, 64> ja, jb;
  size_t sa = 0, sb = 0;
  for (char c : a)
    if (c != ' ') ja[sa++] = c;
  for (char c : b)
    if (c != ' ') jb[sb++] = c;
  return std::string_view(ja.data(), sa) == std::string_view(jb.data(), sb);
}

// The level of two names that share no word and are no initials of each
// other. Names alike as a whole begin a word with one letter at least: a
// misspelt name keeps most initials. The rest, nearly every pair, need no
// letter-by-letter comparison.
Level WholeNameLevel(std::string_view a, std::string_view b,
                     const NameWords& ta, const NameWords& tb) {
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
  std::array<char, 64> sa_buffer, sb_buffer;
  std::string_view sorted_a = SortedText(ta, sa_buffer);
  std::string_view sorted_b = SortedText(tb, sb_buffer);
  if ((sorted_a != a || sorted_b != b) &&
      JaroWinklerAtLeast(sorted_a, sorted_b, 0.80)) {
    return Level::kSimilar;
  }
  return Level::kDifferent;
}

// The optimal string alignment distance of two words (letters changed,
// added, dropped or two neighbours swapped), or `most` + 1 once it is
// more than `most`. Words of up to 29 letters, as a name holds.
int SlipsApart(std::string_view a, std::string_view b, int most) {
  if (a.size() > b.size()) std::swap(a, b);
  if (int(b.size() - a.size()) > most) return most + 1;
  constexpr size_t kMost = 30;
  if (b.size() >= kMost) return most + 1;
  std::array<std::array<int, kMost>, 3> rows{};  // two rows back, one, now
  for (size_t j = 0; j <= b.size(); ++j) rows[1][j] = int(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    std::array<int, kMost>& now = rows[(i + 1) % 3];
    const std::array<int, kMost>& up = rows[i % 3];
    const std::array<int, kMost>& up2 = rows[(i + 2) % 3];
    now[0] = int(i);
    int best = now[0];
    for (size_t j = 1; j <= b.size(); ++j) {
      int cost = a[i - 1] == b[j - 1] ? 0 : 1;
      now[j] = std::min({up[j] + 1, now[j - 1] + 1, up[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        now[j] = std::min(now[j], up2[j - 2] + 1);
      }
      best = std::min(best, now[j]);
    }
    if (best > most) return most + 1;
  }
  return std::min(rows[(a.size() + 1) % 3][b.size()], most + 1);
}

// The table's pairs sorted by the full name, for the short forms of one.
const std::vector<Nickname>& NamesByFull() {
  static const std::vector<Nickname> by_full = [] {
    std::vector<Nickname> out = NameGroups();
    std::sort(out.begin(), out.end(), [](const Nickname& p, const Nickname& q) {
      return p.full != q.full ? p.full < q.full : p.nick < q.nick;
    });
    return out;
  }();
  return by_full;
}

// Whether `slipped` is one slip from a form of `word`: the full names it
// stands for and their short forms (IERRY for JERRY, of GERALD).
bool SlipOfAForm(std::string_view slipped, std::string_view word) {
  static const WordRuns forms =
      RunsOf(NamesByFull(), [](const Nickname& x) { return x.full; });
  for (const Nickname& group : GroupsOf(word)) {
    auto found = forms.find(group.full);
    if (found == forms.end()) continue;
    for (const Nickname& form : found->second) {
      if (SlipsApart(slipped, form.nick, 1) <= 1) return true;
    }
  }
  return false;
}

// Whether two words could be one given name as one person writes it: the
// same name or a short form of it, one the initial or the beginning of the
// other, or one mistyped (a Jaro-Winkler of 0.88 or more; one slip, or two
// in names of nine letters together; one slip from a form of the other).
bool MayBeOneGivenName(std::string_view a, std::string_view b) {
  if (a.size() > b.size()) std::swap(a, b);
  if (b.substr(0, a.size()) == a || JaroWinklerAtLeast(a, b, 0.88) ||
      InitialOf(a, b) || SameGivenName(a, b)) {
    return true;
  }
  if (a.size() < 2) return false;
  int slips = a.size() + b.size() >= 9 ? 2 : 1;
  return SlipsApart(a, b, slips) <= slips || SlipOfAForm(a, b) ||
         SlipOfAForm(b, a);
}

// Whether the given names of two names plainly differ: neither given name
// can be, as one person writes it, the other's given name or one of the
// other's middle names ("J ROBERT SMITH" goes by ROBERT, and may write
// BOB). Middle names are not held against each other (twins may share
// one), nor a middle initial against a given name.
bool GivenNamesPlainlyDiffer(const NameWords& ta, const NameWords& tb) {
  for (int i = 0; i + 1 < ta.count; ++i) {
    for (int j = 0; j + 1 < tb.count; ++j) {
      std::string_view a = ta.words[size_t(i)], b = tb.words[size_t(j)];
      bool given = i == 0 && j == 0;
      bool given_and_middle =
          (i == 0) != (j == 0) && a.size() > 1 && b.size() > 1;
      if ((given || given_and_middle) && MayBeOneGivenName(a, b)) {
        return false;
      }
    }
  }
  return true;
}

// Whether the family names (the last words) are one name as typed with a
// slip or two: the same letters but one changed, added, dropped or swapped
// (two in names of nine letters together), the first or the last letter
// kept.
bool FamilyNamesOneWithSlips(const NameWords& ta, const NameWords& tb) {
  std::string_view a = ta.words[size_t(ta.count - 1)];
  std::string_view b = tb.words[size_t(tb.count - 1)];
  if (a.size() < 2 || b.size() < 2) return false;
  // Most pairs of names are strangers': a slip leaves the first or the
  // last letter as it was, and that is looked at before the letters are
  // aligned.
  if (a.front() != b.front() && a.back() != b.back()) return false;
  int slips = a.size() + b.size() >= 9 ? 2 : 1;
  return SlipsApart(a, b, slips) <= slips;
}

// Whether the given names are one name (or forms of it) and the family
// names differ, as after a marriage: another name, or the old one kept
// beside the new ("MARY SMITH JONES").
bool OnlyGivenNamesAgree(const NameWords& ta, const NameWords& tb) {
  std::string_view family_a = ta.words[size_t(ta.count - 1)];
  std::string_view family_b = tb.words[size_t(tb.count - 1)];
  std::string_view given_a = ta.words[0], given_b = tb.words[0];
  return given_a.size() > 1 && given_b.size() > 1 &&
         SameGivenName(given_a, given_b) && family_a != family_b &&
         !JaroWinklerAtLeast(family_a, family_b, 0.88);
}

// Two names that share a word and are no closer than that: the family name
// alone agreeing, as between people of one household; the given name alone,
// as after a marriage; or some other word.
Level SharedWordLevel(const NameWords& ta, const NameWords& tb) {
  if (ta.count < 2 || tb.count < 2) return Level::kSharedWord;
  if (ta.words[size_t(ta.count - 1)] == tb.words[size_t(tb.count - 1)]) {
    return GivenNamesPlainlyDiffer(ta, tb) ? Level::kFamilyNameOnly
                                           : Level::kSharedWord;
  }
  return OnlyGivenNamesAgree(ta, tb) ? Level::kGivenNameOnly
                                     : Level::kSharedWord;
}

// The level of two names that are neither equal nor the same words in
// another order.
Level WordLevel(std::string_view a, std::string_view b, const NameWords& ta,
                const NameWords& tb) {
  Rest ra, rb;
  Unshared(ta, tb, ra, rb);
  int initials = PairInitials(ra, rb);
  initials += PairInitials(rb, ra);
  SortOut(ra);
  SortOut(rb);
  bool kept_word = ta.count > ra.unshared_count;  // a word agrees as it is
  bool one_side_loose = ra.loose == 0 || rb.loose == 0;
  if (ra.word_count == 1 && rb.word_count == 1 && kept_word &&
      SameGivenName(ra.words[0], rb.words[0])) {
    return Level::kNickname;
  }
  if (PairUp(ra.Words(), rb.Words(), 0.88) && one_side_loose) {
    return Level::kClose;
  }
  if (ra.word_count + rb.word_count > 0 && SameLettersJoined(a, b)) {
    return Level::kClose;
  }
  if (ra.word_count == 0 && rb.word_count == 0 && one_side_loose &&
      (initials > 0 || ra.loose + rb.loose > 0)) {
    return Level::kInitials;
  }
  if (kept_word) return SharedWordLevel(ta, tb);
  // A nickname for the given name and another family name share no word.
  if (ta.count >= 2 && tb.count >= 2 && OnlyGivenNamesAgree(ta, tb)) {
    return Level::kGivenNameOnly;
  }
  // One family name with a slip in it, the given names plainly another's:
  // twins or others of one family, one of them mistyped.
  if (ta.count >= 2 && tb.count >= 2 && FamilyNamesOneWithSlips(ta, tb) &&
      GivenNamesPlainlyDiffer(ta, tb)) {
    return Level::kFamilyNameOnly;
  }
  return WholeNameLevel(a, b, ta, tb);
}

// How far apart two generations are: a son who writes II where he wrote JR
// is still the son.
int GenerationRank(Generation generation) {
  switch (generation) {
    case Generation::kNone:
      return 0;
    case Generation::kSenior:
      return 1;
    case Generation::kJunior:
    case Generation::kII:
      return 2;
    case Generation::kIII:
      return 3;
    case Generation::kIV:
      return 4;
  }
  return 0;
}

}  // namespace

std::string_view FullNameOf(std::string_view word) {
  std::span<const Nickname> groups = GroupsOf(word);
  return groups.empty() ? word : groups.front().full;
}

Level CompareNames(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) return Level::kBlank;
  if (a == b) return Level::kExact;
  NameWords ta = NameWordsOf(a), tb = NameWordsOf(b);
  if (a.size() == b.size() && ta.count == tb.count) {
    std::array<char, 64> sa_buffer, sb_buffer;
    if (SortedText(ta, sa_buffer) == SortedText(tb, sb_buffer)) {
      return Level::kTokensSwapped;
    }
  }
  return WordLevel(a, b, ta, tb);
}

Level CompareNames(std::string_view a, Generation a_generation,
                   std::string_view b, Generation b_generation) {
  Level level = CompareNames(a, b);
  int rank_a = GenerationRank(a_generation);
  int rank_b = GenerationRank(b_generation);
  bool one_persons = level == Level::kExact || level == Level::kTokensSwapped ||
                     level == Level::kNickname || level == Level::kClose ||
                     level == Level::kInitials;
  if (one_persons && rank_a != 0 && rank_b != 0 && rank_a != rank_b) {
    return Level::kOtherGeneration;
  }
  return level;
}

}  // namespace bbs
