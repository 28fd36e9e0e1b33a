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

}  // namespace
}  // namespace bbs
