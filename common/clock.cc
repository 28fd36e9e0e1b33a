/*
 * Reads the local date and time from the system clock, or from a substitute function held in one
 * pointer for the whole process. CurrentDateText goes through ReadClock, so a substitute governs
 * the date text as well.
 */
#include "common/clock.h"

#include <time.h>

#include <cstdio>

namespace bbs {
namespace {

ClockReading (*fake_clock)() = nullptr;

}  // namespace

ClockReading ReadClock() {
  if (fake_clock != nullptr) return fake_clock();
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  ClockReading reading;
  reading.year = local.tm_year + 1900;
  reading.month = local.tm_mon + 1;
  reading.day = local.tm_mday;
  reading.hour = local.tm_hour;
  reading.minute = local.tm_min;
  reading.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // leap second
  // Cut, not rounded: 999,999,999 ns gives 99, so the result stays below 100.
  reading.hundredths = int(now.tv_nsec / 10000000);
  return reading;
}

std::string DateText(const ClockReading& reading) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", reading.month, reading.day,
                reading.year);
  return text;
}

std::string CurrentDateText() { return DateText(ReadClock()); }

void SetClockForTesting(ClockReading (*fake)()) { fake_clock = fake; }

}  // namespace bbs
