#include "dupreview/fields/lines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include "dupreview/compare.h"

namespace bbs {
namespace {

TEST(LinesTest, Levels) {
  NewUserRecord record;
  auto sketch = [&](std::string_view text) {
    std::memset(record.bytes.data(), ' ', record.bytes.size());
    std::memcpy(record.bytes.data() + NewUserRecord::kMailLine2.offset,
                text.data(), text.size());
    return PersonOfRegistration(record, 1).line2;
  };
  struct Case {
    std::string_view a, b;
    Level level;
  } cases[] = {
      {"Springfield, IL 62701", "SPRINGFIELD IL 62701", Level::kExact},
      {"SPRINGFIELD IL 62701", "SPRINGFEILD IL 62701", Level::kClose},
      {"SPRINGFIELD IL 62701", "PEORIA IL 61602", Level::kDifferent},
      {"SPRINGFIELD IL 62701", "  ", Level::kBlank},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LevelName(CompareLines(sketch(c.a), sketch(c.b))),
              LevelName(c.level))
        << c.a << " / " << c.b;
  }
}

// Line 2 where both records hold their own names again is blank, so that
// the name is weighed once; a real name behind a handle, or a town, is
// compared.
TEST(LinesTest, Line2HoldingTheNameAgainIsBlank) {
  auto person = [](std::string_view name, std::string_view line2) {
    NewUserRecord record;
    std::memset(record.bytes.data(), ' ', record.bytes.size());
    std::memcpy(record.bytes.data() + NewUserRecord::kUserId.offset,
                name.data(), name.size());
    std::memcpy(record.bytes.data() + NewUserRecord::kMailLine2.offset,
                line2.data(), line2.size());
    return PersonOfRegistration(record, 1);
  };
  struct Case {
    std::string_view name_a, line_a, name_b, line_b;
    Level level;
  } cases[] = {
      {"JOHN SMITH", "John Q. Smith", "JOHN SMITH", "JOHN Q. SMITH",
       Level::kBlank},
      // A nickname's formal name behind it, and a married name.
      {"BOB JONES", "ROBERT A JONES", "BOB JONES", "Robert Jones",
       Level::kBlank},
      {"MARY SMITH", "MARY SMITH", "MARY KOWALSKI", "MARY KOWALSKI",
       Level::kBlank},
      // A taken ID's number is no family name.
      {"JOHN SMITH 2", "JOHN SMITH", "JOHN SMITH", "JOHN SMITH", Level::kBlank},
      // One side holds the name, the other a town: compared as they are.
      {"MARY SMITH", "MARY SMITH", "MARY SMITH", "SPRINGFIELD, IL",
       Level::kDifferent},
      // The real name behind a handle is not the name again, and agrees
      // with the other's name again.
      {"DARK KNIGHT", "JOHN SMITH", "DARK KNIGHT", "JOHN SMITH", Level::kExact},
      {"OLD BILL", "WILLIAM OLDHAM", "WILLIAM OLDHAM", "WILLIAM OLDHAM",
       Level::kExact},
      {"JOHN SMITH", "SPRINGFIELD, IL", "JOHN SMITH", "SPRINGFIELD IL",
       Level::kExact},
  };
  for (const Case& c : cases) {
    Person a = person(c.name_a, c.line_a), b = person(c.name_b, c.line_b);
    EXPECT_EQ(LevelName(CompareLine2Fields(a, b)), LevelName(c.level))
        << c.name_a << " " << c.line_a << " / " << c.name_b << " " << c.line_b;
  }
}

}  // namespace
}  // namespace bbs
