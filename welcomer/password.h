// The new passwords of welcomer, drawn from the time of day.
//
// The generator keeps a 24-bit state. For each password the time of day is
// folded into the state's bits 8 to 23 (its low byte stays), one step of
// the linear congruential generator
//
//   state = (state × 0xFD43FD + 0xC39EC3) mod 2^24
//
// follows, and the password is state / 2^24 × 10,000,000 in single
// precision: from 0 to 9999999, written with the report number format. So
// a password depends only on the clock reading and on the low byte that the
// previous step left; two passwords under the same reading still differ.
#ifndef BBS_WELCOMER_PASSWORD_H_
#define BBS_WELCOMER_PASSWORD_H_

#include <cstdint>

#include "common/clock.h"

namespace bbs {

// Seconds since midnight of `reading`, with its hundredths, as the nearest
// single-precision value: 10:11:12.34 gives 36672.33984375.
float TimeOfDay(const ClockReading& reading);
// TimeOfDay of the clock now.
float ReadTimeOfDay();

// The password for a draw result r: r × 10,000,000, rounded once to single
// precision.
float ScaledPassword(float r);

class PasswordGenerator {
 public:
  // The state at the start of a run.
  static constexpr uint32_t kInitialState = 0x050000;

  explicit PasswordGenerator(uint32_t state = kInitialState) : state_(state) {}

  // Sets bits 8 to 23 of the state to w, the XOR of bits 32 to 47 and bits
  // 48 to 63 of v's IEEE double pattern; the low byte stays.
  void Reseed(double v);

  // The state as a fraction of 2^24, exact, from 0 up to but not including
  // 1. With x of IEEE single pattern X:
  //   upper 16 bits of X zero (plus zero, the tiniest positive values):
  //     no step;
  //   x negative, minus zero included: the state becomes
  //     (X mod 2^24 + X div 2^24) mod 2^24, then one step;
  //   otherwise: one step.
  float DrawFraction(float x);

  // The password of the n-th record (from 1): the time of day now, reseed,
  // draw with n, scale.
  float NewPassword(long n);

  // Always below 2^24.
  uint32_t state() const { return state_; }

 private:
  void Step();

  uint32_t state_;
};

}  // namespace bbs

#endif  // BBS_WELCOMER_PASSWORD_H_
