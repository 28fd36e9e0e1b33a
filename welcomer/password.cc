#include "welcomer/password.h"

#include <bit>

namespace bbs {
namespace {

constexpr uint32_t kMultiplier = 0xFD43FD;
constexpr uint32_t kIncrement = 0xC39EC3;
constexpr uint32_t kStateMask = 0xFFFFFF;  // the state is taken mod 2^24
constexpr float kStates = 16777216.0f;     // 2^24
constexpr double kPasswordScale = 10000000.0;

}  // namespace

float TimeOfDay(const ClockReading& reading) {
  long hundredths =
      ((long(reading.hour) * 60 + reading.minute) * 60 + reading.second) * 100 +
      reading.hundredths;
  // The quotient in double precision, rounded to single, is the single value
  // nearest to the exact one for every reading of a day.
  return float(double(hundredths) / 100.0);
}

float ReadTimeOfDay() { return TimeOfDay(ReadClock()); }

float ScaledPassword(float r) {
  // r holds at most 24 significant bits, so the product is exact in double
  // and is rounded to single precision once.
  return float(double(r) * kPasswordScale);
}

void PasswordGenerator::Reseed(double v) {
  uint64_t bits = std::bit_cast<uint64_t>(v);
  uint32_t w = uint32_t((bits >> 32) ^ (bits >> 48)) & 0xFFFF;
  state_ = (state_ & 0xFF) | (w << 8);
}

void PasswordGenerator::Step() {
  // Unsigned arithmetic wraps modulo 2^32, which keeps the low 24 bits of
  // the product and the sum exact.
  state_ = (state_ * kMultiplier + kIncrement) & kStateMask;
}

float PasswordGenerator::DrawFraction(float x) {
  uint32_t bits = std::bit_cast<uint32_t>(x);
  if ((bits >> 16) != 0) {
    if ((bits & 0x80000000u) != 0) {
      state_ = ((bits & kStateMask) + (bits >> 24)) & kStateMask;
    }
    Step();
  }
  return float(state_) / kStates;  // exact: at most 24 significant bits
}

float PasswordGenerator::NewPassword(long n) {
  float t = ReadTimeOfDay();
  Reseed(double(t));
  return ScaledPassword(DrawFraction(float(n)));
}

}  // namespace bbs
