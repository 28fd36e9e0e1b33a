/*
 * Runs Decide, Undo and DecideFrom in scratch directories over a small board held in tables, and
 * checks both the lines they return and the verdict file they leave. The expected texts depend on
 * the record numbers and counts that SmallBoard sets up. Where nothing may be written, the tests
 * compare inode numbers: a rewrite renames a new file into place, so the same inode means that
 * none took place. Step failures come from FaultyOs, from malformed or missing files, or from a
 * lock already held.
 */
#include "dupreview/decide.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/failure.h"
#include "common/fnv1a.h"
#include "dupreview/review_lock.h"
#include "testing/failure_of.h"
#include "testing/faulty_os.h"
#include "testing/scratch_dir.h"

namespace bbs {
namespace {

using namespace std::string_literals;

// One record of a board in a table: its user ID as stored (blank-filled to
// the field's 29 bytes) and its six compared fields.
struct Record {
  std::string user_id;
  std::array<std::string, 6> fields;
};

Record R(std::string user_id, std::array<std::string, 6> fields = {}) {
  // Pads a short ID with blanks, and would cut a longer one at 29 bytes. Fields that a caller
  // leaves out stay empty, which Describe reports as blank.
  user_id.resize(29, ' ');
  return {std::move(user_id), std::move(fields)};
}

// The pair facts of a board held in tables: counts from the tables, the
// fingerprint an FNV-1a 64 over both records' fields (each preceded by its
// length), a level per field of exact (all-digits for the phone),
// different or blank.
class TableFacts : public PairFacts {
 public:
  std::vector<Record> registrations;  // bbssup.txt
  std::vector<Record> users;          // userid.dta
  std::vector<Record> duplicates;     // userid.dup

  uint64_t NewRecordCount(Pairing pairing) override {
    return NewSide(pairing).size();
  }
  uint64_t OldRecordCount(Pairing) override { return users.size(); }
  PairDescription Describe(Pairing pairing, uint64_t new_record,
                           uint64_t old_record) override {
    // These hold the callers to the contract that numbers are checked before Describe is called. A
    // failed expectation does not stop the test, but at() below then throws; a record number of 0
    // wraps to a huge index and throws too.
    EXPECT_GE(new_record, 1u);
    EXPECT_LE(new_record, NewSide(pairing).size());
    EXPECT_GE(old_record, 1u);
    EXPECT_LE(old_record, users.size());
    const Record& a = NewSide(pairing).at(new_record - 1);
    const Record& b = users.at(old_record - 1);
    // The last value leaves the prints unknown, so their cell is empty in the written line: that
    // is the gap between the two commas after "line4=blank".
    PairDescription pair{a.user_id, b.user_id, kFnv1a64Basis, {}, {}};
    for (const Record* record : {&a, &b}) {
      for (const std::string& field : record->fields) {
        // Each hash starts from the one before, so the result covers all twelve fields in order.
        // The length byte keeps the borders between fields: "AB","C" and "A","BC" join to the same
        // text, but are hashed with lengths 2,1 and 1,2.
        pair.fingerprint =
            Fnv1a64(char(field.size()) + field, pair.fingerprint);
      }
    }
    for (size_t i = 0; i < 6; ++i) {
      const char* agree = i == 3 ? "all-digits" : "exact";
      // Tested before equality, because two empty fields are equal and would otherwise count as
      // exact.
      if (a.fields[i].empty() || b.fields[i].empty()) {
        pair.levels[i] = "blank";
      } else {
        pair.levels[i] = a.fields[i] == b.fields[i] ? agree : "different";
      }
    }
    return pair;
  }

 private:
  const std::vector<Record>& NewSide(Pairing pairing) const {
    switch (pairing) {
      case Pairing::kDefault:
        return registrations;
      case Pairing::kUsers:
        return duplicates;
      case Pairing::kWithin:
        // Within pairs userid.dta with itself, so its new side is the same table as its old side.
        break;
    }
    return users;
  }
};

// Holds 3 registrations, 4 users and 2 duplicates, numbers that the refusal messages quote.
// Default 1 1 agrees on birthday, street and phone but not on the name, and users 1 2 has the ID
// MARY JONES on both sides, which makes it a pair that users leaves out. Moving or adding a record
// changes the expected texts below.
TableFacts SmallBoard() {
  TableFacts facts;
  facts.registrations = {
      R("JOHN SMITH", {"JOHN SMITH", "03/14/62", "12 ELM ST", "2175550199"}),
      R("MARY JONES", {"MARY JONES", "", "4 OAK RD"}),
      R("SMITH, JOHN", {"SMITH, JOHN", "14/03/62"}),
  };
  facts.users = {
      R("JON SMITH", {"JON SMITH", "03/14/62", "12 ELM ST", "2175550199"}),
      R("MARY JONES", {"MARY JONES", "01/01/70"}),
      R("BOB", {"BOB"}),
      R("JOHN SMITH", {"JOHN SMITH", "03/14/62"}),
  };
  facts.duplicates = {R("MARY JONES"), R("ROBERT")};
  return facts;
}

std::string Hex16(uint64_t value) {
  // Room for the sixteen hex digits of a 64-bit value and the ending null.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx",
                static_cast<unsigned long long>(value));
  return text;
}

ino_t InodeOf(const char* path) {
  struct stat st;
  // A failed stat gives 0, so a comparison means something only if the file existed beforehand, as
  // it does where the tests call this.
  return ::stat(path, &st) == 0 ? st.st_ino : 0;
}

// Lists the whole directory, so that a temporary file left behind by a write shows up as an extra
// name.
std::set<std::string> Names() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

const std::string kHeader = std::string(kVerdictHeader) + "\n";

TEST(DecideTest, AddsReplacesAndUndoesWholeLines) {
  ScratchDir dir;
  TableFacts facts = SmallBoard();
  EXPECT_EQ(
      Decide(facts, Pairing::kDefault, 1, 1, Verdict::kSame, "2026-12-24"),
      std::vector<std::string>{
          "Decided default 1 1 (JOHN SMITH / JON SMITH): same."});
  // The fingerprint is computed from the same facts; the other cells are spelled out to pin the
  // file's format.
  const std::string line_1_1 =
      "default,1,1,JOHN SMITH,JON SMITH," +
      Hex16(facts.Describe(Pairing::kDefault, 1, 1).fingerprint) +
      ",name=different;birthday=exact;street=exact;phone=all-digits;line2="
      "blank;"
      "line4=blank,,";
  EXPECT_EQ(dir.ReadFile(kVerdictFileName),
            kHeader + line_1_1 + "same,2026-12-24\n");
  struct stat st;
  ASSERT_EQ(::stat(kVerdictFileName, &st), 0);
  // Only the owner may read or write the file. The mask keeps the permission bits and drops the
  // file type.
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  EXPECT_EQ(
      Decide(facts, Pairing::kDefault, 1, 1, Verdict::kDifferent, "2026-12-25"),
      std::vector<std::string>{"Decided default 1 1 (JOHN SMITH / JON "
                               "SMITH): different, was same "
                               "(2026-12-24)."});
  // The same two names as default 1 1, but another pairing makes another key, so no earlier
  // verdict is mentioned.
  EXPECT_EQ(Decide(facts, Pairing::kWithin, 4, 1, Verdict::kSame, "2026-12-25"),
            std::vector<std::string>{
                "Decided within 4 1 (JOHN SMITH / JON SMITH): same."});
  // An ID with a comma in it is quoted in the message as well, and not only in the file.
  EXPECT_EQ(
      Decide(facts, Pairing::kDefault, 3, 4, Verdict::kSame, "2026-12-25"),
      std::vector<std::string>{
          "Decided default 3 4 (\"SMITH, JOHN\" / JOHN SMITH): same."});
  EXPECT_EQ(
      Decide(facts, Pairing::kDefault, 3, 4, Verdict::kSame, "2026-12-26"),
      std::vector<std::string>{"Decided default 3 4 (\"SMITH, JOHN\" / "
                               "JOHN SMITH): same, as before."});
  // The book runs in key order, with the pairing first: default 3 4 comes before within 4 1,
  // although it was decided later.
  VerdictBook book = ReadVerdictBook();
  ASSERT_EQ(book.size(), 3u);
  auto it = book.begin();
  EXPECT_EQ(it->first, (VerdictKey{Pairing::kDefault, 1, 1}));
  EXPECT_EQ(it->second.verdict, Verdict::kDifferent);
  EXPECT_EQ((++it)->first, (VerdictKey{Pairing::kDefault, 3, 4}));
  // The second, equal verdict still moved the date on from the 25th to the 26th.
  EXPECT_EQ(it->second.date, "2026-12-26");
  EXPECT_EQ((++it)->first, (VerdictKey{Pairing::kWithin, 4, 1}));

  EXPECT_EQ(Undo(Pairing::kDefault, 1, 1),
            std::vector<std::string>{"Undone default 1 1 (JOHN SMITH / JON "
                                     "SMITH): was different (2026-12-25)."});
  EXPECT_EQ(ReadVerdictBook().size(), 2u);
  // Nothing to undo: the file is not written again.
  ino_t before = InodeOf(kVerdictFileName);
  EXPECT_EQ(
      Undo(Pairing::kDefault, 1, 1),
      std::vector<std::string>{"No verdict on default 1 1: nothing to undo."});
  EXPECT_EQ(InodeOf(kVerdictFileName), before);
  // The lock file stays in the directory after each call. Its presence alone does not hold the
  // lock, or the calls after the first would have failed.
  EXPECT_EQ(Names(),
            (std::set<std::string>{kVerdictFileName, kReviewLockName}));
}

TEST(DecideTest, UndoNeedsNoRecords) {
  ScratchDir dir;
  TableFacts facts = SmallBoard();
  Decide(facts, Pairing::kUsers, 2, 4, Verdict::kDifferent, "2026-12-24");
  // The verdict outlives its records: it can still be taken back.
  EXPECT_EQ(Undo(Pairing::kUsers, 2, 4),
            std::vector<std::string>{
                "Undone users 2 4 (ROBERT / JOHN SMITH): was different "
                "(2026-12-24)."});
  // Taking back the last verdict leaves a file with just its header, not an empty or absent one.
  EXPECT_EQ(dir.ReadFile(kVerdictFileName), kHeader);
}

TEST(DecideTest, RefusesPairsThatDoNotExist) {
  struct Case {
    Pairing pairing;
    uint64_t new_record, old_record;
    std::string place;
  };
  // The cases cover a number past the count on either side, one user ID on both sides under users,
  // and under within a reversed pair and a record with itself. A reversed pair is refused with the
  // right order named; it is not swapped silently.
  const Case cases[] = {
      {Pairing::kDefault, 4, 1,
       "deciding default 4 1: no record 4 in bbssup.txt, which holds 3 "
       "records"},
      {Pairing::kDefault, 1, 5,
       "deciding default 1 5: no record 5 in userid.dta, which holds 4 "
       "records"},
      {Pairing::kUsers, 3, 1,
       "deciding users 3 1: no record 3 in userid.dup, which holds 2 "
       "records"},
      {Pairing::kUsers, 1, 2,
       "deciding users 1 2: both hold the user ID MARY JONES, a pair users "
       "leaves out"},
      {Pairing::kWithin, 2, 3,
       "deciding within 2 3: within pairs a record with an earlier one: the "
       "pair is 3 2"},
      {Pairing::kWithin, 2, 2,
       "deciding within 2 2: a record is not paired with itself"},
      {Pairing::kWithin, 5, 1,
       "deciding within 5 1: no record 5 in userid.dta, which holds 4 "
       "records"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    TableFacts facts = SmallBoard();
    // Puts one verdict in the file first, so that the check below can show that a refusal left its
    // bytes alone.
    Decide(facts, Pairing::kDefault, 1, 1, Verdict::kSame, "2026-12-24");
    const std::string before = dir.ReadFile(kVerdictFileName);
    EXPECT_EQ(FailurePlace([&] {
                Decide(facts, c.pairing, c.new_record, c.old_record,
                       Verdict::kSame, "2026-12-24");
              }),
              std::string(msg::kBadRecordNumber) + " in " + c.place);
    EXPECT_EQ(dir.ReadFile(kVerdictFileName), before) << c.place;
  }
  ScratchDir dir;
  TableFacts facts = SmallBoard();
  // With a count of 0 even record 1 is out of range. No verdict was made before, so the refusal
  // must not create the file either.
  facts.registrations.clear();
  EXPECT_EQ(FailurePlace([&] {
              Decide(facts, Pairing::kDefault, 1, 1, Verdict::kSame,
                     "2026-12-24");
            }),
            std::string(msg::kBadRecordNumber) +
                " in deciding default 1 1: no record 1 in bbssup.txt, which "
                "holds 0 records");
  EXPECT_FALSE(dir.Exists(kVerdictFileName));
}

// A failure of one step of decide, undo or --from, and what it says.
struct StepFailure {
  const char* what;
  // Sets up the fault just before the step runs. It does nothing in the case where the file's own
  // contents are the fault. Being a plain function pointer, it takes only lambdas without
  // captures.
  void (*prepare)(FaultyOs& faulty);
  std::string dec;  // dupreview.dec before
  std::string expected;
};

std::vector<StepFailure> StepFailures() {
  // One well-formed verdict, on default 2 2. Undo needs it to have something to remove; without
  // it, undo would return early and never reach the failing write or rename.
  const std::string good = kHeader +
                           "default,2,2,MARY JONES,MARY JONES,"
                           "0000000000000001,name=exact;birthday=blank;"
                           "street=blank;phone=blank;line2=blank;line4=blank,,"
                           "same,2026-12-20\n";
  return {
      {"a malformed dupreview.dec", [](FaultyOs&) {},
       good + "default,3,2,A,B,0000000000000001,name=exact;birthday=blank;"
              "street=blank;phone=blank;line2=blank;line4=blank,,maybe,"
              "2026-12-20\n",
       std::string(msg::kAccessError) +
           " in reading dupreview.dec: line 3, field verdict: \"maybe\" is "
           "neither same nor different"},
      {"a full disk",
       [](FaultyOs& faulty) { faulty.FailNth(FaultyOs::kPwrite, 1, ENOSPC); },
       good, std::string(msg::kDiskFull) + " in writing dupreview.dec"},
      {"an unreadable dupreview.dec",
       [](FaultyOs& faulty) { faulty.FailNth(FaultyOs::kPread, 1, EIO); }, good,
       std::string(msg::kDeviceIoError) + " in reading dupreview.dec"},
      {"a failed rename",
       [](FaultyOs& faulty) { faulty.FailNth(FaultyOs::kRename, 1, EIO); },
       good, std::string(msg::kDeviceIoError) + " in writing dupreview.dec"},
  };
}

TEST(DecideTest, NothingIsWrittenWhenAStepFails) {
  for (const StepFailure& c : StepFailures()) {
    ScratchDir dir;
    TableFacts facts = SmallBoard();
    dir.WriteFile(kVerdictFileName, c.dec);
    // This pair is not in dupreview.dec, so the merge has a line to add and goes on to the write.
    dir.WriteFile("page.dec", kHeader +
                                  "default,1,1,JOHN SMITH,JON SMITH,"
                                  "0000000000000002,name=exact;birthday=blank;"
                                  "street=blank;phone=blank;line2=blank;"
                                  "line4=blank,,same,2026-12-24\n");
    std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"decide",
         [&] {
           Decide(facts, Pairing::kDefault, 1, 1, Verdict::kSame, "2026-12-24");
         }},
        {"undo", [&] { Undo(Pairing::kDefault, 2, 2); }},
        {"from", [&] { DecideFrom(facts, "page.dec"); }},
    };
    // The three steps share one directory. Each must leave the file as it found it, so the next
    // starts from the same contents.
    for (auto& [name, step] : steps) {
      std::string place;
      {
        // Lives only in this block, so each step gets its own fault and the files are read back
        // below without one.
        FaultyOs faulty;
        c.prepare(faulty);
        place = FailurePlace(step);
      }
      EXPECT_EQ(place, c.expected) << c.what << ", " << name;
      EXPECT_EQ(dir.ReadFile(kVerdictFileName), c.dec)
          << c.what << ", " << name;
      // A write that failed halfway must not leave its temporary file behind.
      EXPECT_EQ(Names(), (std::set<std::string>{kVerdictFileName,
                                                kReviewLockName, "page.dec"}))
          << c.what << ", " << name;
    }
  }
}

TEST(DecideTest, AnotherRunHoldingTheLockStopsEverything) {
  ScratchDir dir;
  TableFacts facts = SmallBoard();
  dir.WriteFile("page.dec", kHeader);
  // Held by the test itself until it ends: the lock turns away a second holder even within one
  // process.
  ReviewLock other_run;
  const std::string held =
      std::string(msg::kPermissionDenied) +
      " in opening dupreview.lock, which another run of dupreview holds";
  EXPECT_EQ(FailurePlace([&] {
              Decide(facts, Pairing::kDefault, 1, 1, Verdict::kSame,
                     "2026-12-24");
            }),
            held);
  EXPECT_EQ(FailurePlace([&] { Undo(Pairing::kDefault, 1, 1); }), held);
  EXPECT_EQ(FailurePlace([&] { DecideFrom(facts, "page.dec"); }), held);
  EXPECT_FALSE(dir.Exists(kVerdictFileName));
}

// The line of dupreview.dec that `verdict` on a pair of `facts` makes.
std::string VerdictText(TableFacts& facts, Pairing pairing, uint64_t n,
                        uint64_t o, Verdict verdict, const char* date) {
  PairDescription pair = facts.Describe(pairing, n, o);
  // The prefix holds the first eight of a line's ten values; the verdict and the date complete it.
  return VerdictLinePrefix({pairing, n, o}, pair.new_user_id, pair.old_user_id,
                           pair.fingerprint, pair.levels, pair.prints) +
         "," + std::string(VerdictName(verdict)) + "," + date + "\n";
}

// dupreview.dec with three verdicts, and page.dec to merge into it: one
// conflict the page wins, one it loses, one added, one unchanged, and a
// line whose record is gone tonight.
std::string DecidedAndPage(ScratchDir& dir, TableFacts& facts) {
  // The dates settle the merge. The page is dated the 24th, so it wins default 1 1 against the
  // 20th and loses within 4 1 against the 26th. On default 2 2 both say different, so there is no
  // conflict.
  Decide(facts, Pairing::kDefault, 1, 1, Verdict::kSame, "2026-12-20");
  Decide(facts, Pairing::kDefault, 2, 2, Verdict::kDifferent, "2026-12-20");
  Decide(facts, Pairing::kWithin, 4, 1, Verdict::kSame, "2026-12-26");
  std::string page = kHeader;
  page += VerdictText(facts, Pairing::kDefault, 1, 1, Verdict::kDifferent,
                      "2026-12-24");
  page += VerdictText(facts, Pairing::kDefault, 2, 2, Verdict::kDifferent,
                      "2026-12-24");
  page +=
      VerdictText(facts, Pairing::kDefault, 3, 4, Verdict::kSame, "2026-12-24");
  page += VerdictText(facts, Pairing::kWithin, 4, 1, Verdict::kDifferent,
                      "2026-12-24");
  // Written out by hand, because Describe takes only records that exist and userid.dup holds 2,
  // not 9.
  page +=
      "users,9,1,GONE,JON SMITH,0000000000000003,name=exact;"
      "birthday=blank;street=blank;phone=blank;line2=blank;line4=blank,,"
      "same,2026-12-24\n";
  dir.WriteFile("page.dec", page);
  return page;
}

TEST(DecideTest, FromMergesReportsConflictsAndRefusesMissingRecords) {
  ScratchDir dir;
  TableFacts facts = SmallBoard();
  DecidedAndPage(dir, facts);
  // The refusal is shown first although its line is last in the page, because pairs are checked
  // before the merge begins. Conflicts follow in the page's order, then the totals: 1 added, 1
  // unchanged, 2 conflicts and 1 refused account for the page's five verdicts.
  EXPECT_EQ(
      DecideFrom(facts, "page.dec"),
      (std::vector<std::string>{
          "Refused page.dec line 6, users 9 1: no record 9 in userid.dup, "
          "which holds 2 records.",
          "Conflict on default 1 1 (JOHN SMITH / JON SMITH): dupreview.dec "
          "says same (2026-12-20), page.dec line 2 says different "
          "(2026-12-24); now different.",
          "Conflict on within 4 1 (JOHN SMITH / JON SMITH): dupreview.dec "
          "says same (2026-12-26), page.dec line 5 says different "
          "(2026-12-24); kept same, the later decision.",
          "Merged page.dec: 1 added, 0 renewed, 1 unchanged, 2 conflicts (1 "
          "replaced, 1 kept), 1 refused.",
      }));
  // The unchanged default 2 2 keeps its date of the 20th and does not take the page's 24th.
  EXPECT_EQ(dir.ReadFile(kVerdictFileName),
            kHeader +
                VerdictText(facts, Pairing::kDefault, 1, 1, Verdict::kDifferent,
                            "2026-12-24") +
                VerdictText(facts, Pairing::kDefault, 2, 2, Verdict::kDifferent,
                            "2026-12-20") +
                VerdictText(facts, Pairing::kDefault, 3, 4, Verdict::kSame,
                            "2026-12-24") +
                VerdictText(facts, Pairing::kWithin, 4, 1, Verdict::kSame,
                            "2026-12-26"));
}

TEST(DecideTest, FromTheSameFileAgainWritesNothing) {
  ScratchDir dir;
  TableFacts facts = SmallBoard();
  DecidedAndPage(dir, facts);
  DecideFrom(facts, "page.dec");
  ino_t before = InodeOf(kVerdictFileName);
  std::vector<std::string> again = DecideFrom(facts, "page.dec");
  // The first merge made default 1 1 and 3 4 equal to the page, so with 2 2 there are 3 unchanged.
  // Within 4 1 conflicts again and is kept again, which changes nothing, so the rewrite is
  // skipped.
  EXPECT_EQ(again.back(),
            "Merged page.dec: 0 added, 0 renewed, 3 unchanged, 1 conflict (0 "
            "replaced, 1 kept), 1 refused.");
  EXPECT_EQ(InodeOf(kVerdictFileName), before);
}

TEST(DecideTest, FromAMissingOrMalformedFileWritesNothing) {
  ScratchDir dir;
  TableFacts facts = SmallBoard();
  const std::string page = DecidedAndPage(dir, facts);
  // Taken before the page has been merged, so accepting even its good lines would show as a new
  // inode.
  ino_t before = InodeOf(kVerdictFileName);
  EXPECT_EQ(FailureOf([&] { DecideFrom(facts, "no-such.dec"); }),
            msg::kFileNotFound);
  dir.WriteFile("bad.dec", page + "default,1,2,A,B\n");
  EXPECT_EQ(FailurePlace([&] { DecideFrom(facts, "bad.dec"); }),
            std::string(msg::kAccessError) +
                " in reading bad.dec: line 7, field fingerprint: missing (the "
                "line has 5 of the 10 values)");
  EXPECT_EQ(InodeOf(kVerdictFileName), before);
}

TEST(DecideTest, HostileIdsSurviveDecideAndFrom) {
  ScratchDir dir;
  TableFacts facts;
  // Line ends, quotes, commas, leading signs, a backslash, a null byte, bytes above ASCII and a
  // terminal escape. The s suffix keeps what follows the null, where a plain literal would be cut
  // short.
  const std::vector<std::string> ids = {
      "CR\rLF\n", "\"QUOTED\", COMMA", "=1+2",     "-MINUS",
      "BACK\\X",  "NUL\0X"s,           "\x80\xFF", "\x1B[31mRED",
  };
  for (const std::string& id : ids) {
    facts.registrations.push_back(R(id, {id}));
    // The old side's ID gets a 2 at its end, so that IDs written to the wrong side would be
    // noticed.
    facts.users.push_back(R(id + "2", {id + "2"}));
  }
  for (uint64_t i = 1; i <= ids.size(); ++i) {
    Decide(facts, Pairing::kDefault, i, i, Verdict::kSame, "2026-12-24");
  }
  const std::string text = dir.ReadFile(kVerdictFileName);
  // Eight verdicts and the header make nine line ends. A line end inside an ID must be written in
  // another form, or it would split its line.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), long(ids.size()) + 1);
  // Works whether char is signed or not: the byte 0x80 is negative in the one case and above 0x7f
  // in the other.
  for (char c : text) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f));

  // The page's file of the same pairs, judged again later.
  std::string page = kHeader;
  // Each verdict is reversed and dated a day later, so all eight are conflicts that the page wins.
  for (uint64_t i = 1; i <= ids.size(); ++i) {
    PairDescription pair = facts.Describe(Pairing::kDefault, i, i);
    page += VerdictLinePrefix({Pairing::kDefault, i, i}, pair.new_user_id,
                              pair.old_user_id, pair.fingerprint, pair.levels,
                              pair.prints) +
            ",different,2026-12-25\n";
  }
  dir.WriteFile("page.dec", page);
  std::vector<std::string> said = DecideFrom(facts, "page.dec");
  // One line for each conflict and one for the totals.
  EXPECT_EQ(said.size(), ids.size() + 1);
  for (const std::string& line : said) {
    for (char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << line;
  }
  VerdictBook book = ReadVerdictBook();
  ASSERT_EQ(book.size(), ids.size());
  for (uint64_t i = 1; i <= ids.size(); ++i) {
    const VerdictLine& line = book.at({Pairing::kDefault, i, i});
    // The ID comes back byte for byte, so what was done to write it in plain ASCII is undone in
    // reading.
    EXPECT_EQ(line.new_user_id, ids[i - 1]);
    EXPECT_EQ(line.old_user_id, ids[i - 1] + "2");
    EXPECT_EQ(line.verdict, Verdict::kDifferent);
  }
}

TEST(DecideTest, TodayIsTheClocksDate) {
  // A month and a day of one digit show that both are padded with a zero.
  SetClockForTesting([] {
    ClockReading reading;
    reading.year = 1996;
    reading.month = 3;
    reading.day = 5;
    return reading;
  });
  EXPECT_EQ(TodayIsoDate(), "1996-03-05");
  // The clock set above would outlast this test, and later tests in the same process would read
  // 1996.
  SetClockForTesting(nullptr);
}

}  // namespace
}  // namespace bbs
