// The system clock, read as local date and time of day.
//
// The clock is read through clock_gettime(CLOCK_REALTIME) and localtime_r,
// so the local time zone applies and the usual clock-faking tools work.
#ifndef BBS_COMMON_CLOCK_H_
#define BBS_COMMON_CLOCK_H_

#include <string>

namespace bbs {

struct ClockReading {
  int year = 1980;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  int hour = 0;   // 0 to 23
  int minute = 0;
  int second = 0;      // 0 to 59
  int hundredths = 0;  // 0 to 99
};

ClockReading ReadClock();

// The date as "MM-DD-YYYY": 03-05-1996 for the fifth of March 1996.
std::string DateText(const ClockReading& reading);

// DateText of the clock at the moment of the call.
std::string CurrentDateText();

// Makes ReadClock return what `fake` returns; nullptr for the real clock.
void SetClockForTesting(ClockReading (*fake)());

}  // namespace bbs

#endif  // BBS_COMMON_CLOCK_H_
