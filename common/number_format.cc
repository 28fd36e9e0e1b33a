/*
 * Spells a float by reducing its magnitude to a digit string and a power of ten, then placing the
 * point from these two. NumberText adds the sign position and the trailing blank around either
 * form.
 */
#include "common/number_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace bbs {
namespace {

constexpr int kDigits = 7;

// The magnitude m > 0 as D × 10^e, D holding 1 to 7 digits without trailing
// zeros: the first seven of its sixteen significant digits, rounded half up
// on the eighth.
void SevenDigits(double m, std::string* digits, int* e) {
  char expansion[40];
  std::snprintf(expansion, sizeof expansion, "%.15e", m);
  // expansion is "d.ddddddddddddddde±XX"
  std::string all;
  all += expansion[0];
  all.append(expansion + 2, 15);
  // Index 17 holds the 'e', so the signed exponent starts at 18.
  int exponent = std::atoi(expansion + 18);
  std::string d = all.substr(0, kDigits);
  *e = exponent - (kDigits - 1);
  if (all[kDigits] >= '5') {
    int i = kDigits - 1;
    while (i >= 0 && d[i] == '9') d[i--] = '0';
    // All seven digits were nines: 0.01f expands to 9.999999776...e-03, the eighth digit 7 carries
    // through, and "1" with e = -9 + 7 = -2 remains.
    if (i < 0) {
      d = "1";
      *e += kDigits;
    } else {
      ++d[i];
    }
  }
  while (d.size() > 1 && d.back() == '0') {
    d.pop_back();
    ++*e;
  }
  *digits = d;
}

// `p` counts the digits before the point: "1234568" with p = 4 gives 1234.568, "1" with p = -1
// gives .01.
std::string PlainForm(const std::string& d, int p) {
  int n = int(d.size());
  if (p >= n) return d + std::string(size_t(p - n), '0');
  if (p >= 1) return d.substr(0, size_t(p)) + "." + d.substr(size_t(p));
  return "." + std::string(size_t(-p), '0') + d;
}

std::string ExponentForm(const std::string& d, int e) {
  std::string text(1, d[0]);
  if (d.size() > 1) text += "." + d.substr(1);
  int power = e + int(d.size()) - 1;
  char tail[16];
  std::snprintf(tail, sizeof tail, "E%c%02d", power < 0 ? '-' : '+',
                std::abs(power));
  return text + tail;
}

}  // namespace

std::string NumberText(float value) {
  std::string text = value < 0 ? "-" : " ";
  double m = std::fabs(double(value));
  if (!std::isfinite(m)) return text + (std::isnan(m) ? "NAN " : "INF ");
  std::string d = "0";
  int e = 0;
  if (m != 0) SevenDigits(m, &d, &e);
  int p = e + int(d.size());
  // 1e-7 has e = -7 and stays plain; 1.5e-7 is 15 × 10^-8 and takes the exponent form.
  if (std::abs(e) <= kDigits && p <= kDigits) {
    text += PlainForm(d, p);
  } else {
    text += ExponentForm(d, e);
  }
  return text + " ";
}

}  // namespace bbs
