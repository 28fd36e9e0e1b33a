#include "dupreview/review_run.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "common/failure.h"
#include "dupreview/verdict_file.h"

namespace bbs {

Comparison CheapLevels(const Person& fresh, const Person& old) {
  Comparison c;
  c[Field::kName] = Level::kBlank;
  c[Field::kStreet] = Level::kBlank;
  c[Field::kBirthday] = CompareBirthdays(fresh.birthday, old.birthday);
  c[Field::kPhone] =
      ComparePhones(std::span(fresh.phones).first(fresh.phone_count),
                    std::span(old.phones).first(old.phone_count));
  c[Field::kLine2] = CompareLines(fresh.line2, old.line2);
  c[Field::kLine4] = CompareLines(fresh.line4, old.line4);
  return c;
}

void AddCostlyLevels(const Person& fresh, const Person& old, Comparison& c) {
  c[Field::kName] = CompareNames(fresh.name.view(), old.name.view());
  c[Field::kStreet] = CompareStreets(fresh, old);
}

std::vector<std::pair<long, long>> ReadTruthFile(const std::string& path) {
  std::optional<std::string> text = ReadTextFile(path, false);
  std::vector<std::pair<long, long>> pairs;
  std::string_view rest = *text;
  int line_number = 0;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? "" : rest.substr(end + 1);
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || (line_number == 1 && line.starts_with("new_record"))) {
      continue;
    }
    size_t comma = line.find(',');
    long n = 0, m = 0;
    auto number = [](std::string_view cell, long& value) {
      auto [at, error] =
          std::from_chars(cell.data(), cell.data() + cell.size(), value);
      return error == std::errc() && at == cell.data() + cell.size() &&
             value >= 1;
    };
    if (comma == std::string_view::npos || !number(line.substr(0, comma), n) ||
        !number(line.substr(comma + 1), m)) {
      Fail(msg::kAccessError, "reading " + path + ": line " +
                                  std::to_string(line_number) +
                                  ": not new_record,old_record");
    }
    pairs.push_back({n, m});
  }
  return pairs;
}

}  // namespace bbs
