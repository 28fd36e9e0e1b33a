// The number format on every single-precision value: the text is a sign
// position, digits in plain or exponent form and one blank, and it reads
// back as the value rounded to seven significant digits.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/number_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < sizeof(float)) return 0;
  float value;
  std::memcpy(&value, data, sizeof value);
  std::string text = bbs::NumberText(value);
  if (text.size() < 3 || text.back() != ' ') std::abort();
  if (text[0] != (value < 0 ? '-' : ' ')) std::abort();
  if (!std::isfinite(value)) return 0;
  std::string body = text.substr(1, text.size() - 2);
  if (body.find_first_not_of("0123456789.E+-") != std::string::npos) {
    std::abort();
  }
  if (body.size() > 13) std::abort();  // d.ddddddE+dd at most
  double back = std::strtod(body.c_str(), nullptr);
  double magnitude = std::fabs(double(value));
  // Seven significant digits: within half a unit of the seventh.
  if (magnitude != 0 && std::fabs(back - magnitude) > magnitude * 5.01e-7) {
    std::abort();
  }
  if (magnitude == 0 && text != " 0 " && text != "-0 ") std::abort();
  return 0;
}
