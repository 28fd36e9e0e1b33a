// Preloaded into the programs under test: when BBS_FAKE_TIME holds a
// reading "YYYY-MM-DD HH:MM:SS.cc" (taken as UTC; the tests run with TZ=UTC),
// the wall clock stands still at it. Other clocks are left alone.
#include <dlfcn.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

extern "C" int clock_gettime(clockid_t clock, struct timespec* now) {
  using Real = int (*)(clockid_t, struct timespec*);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "clock_gettime"));
  const char* fake = std::getenv("BBS_FAKE_TIME");
  if (fake == nullptr ||
      (clock != CLOCK_REALTIME && clock != CLOCK_REALTIME_COARSE)) {
    return real(clock, now);
  }
  struct tm reading = {};
  int hundredths = 0;
  if (std::sscanf(fake, "%d-%d-%d %d:%d:%d.%d", &reading.tm_year,
                  &reading.tm_mon, &reading.tm_mday, &reading.tm_hour,
                  &reading.tm_min, &reading.tm_sec, &hundredths) < 6) {
    return real(clock, now);
  }
  reading.tm_year -= 1900;
  reading.tm_mon -= 1;
  now->tv_sec = timegm(&reading);
  now->tv_nsec = long(hundredths) * 10000000L;
  return 0;
}
