#include "dupreview/review_run.h"

#include <span>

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

}  // namespace bbs
