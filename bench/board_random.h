// The benchmark boards' random numbers: splitmix64, small, fast and the
// same on every platform, so that the same seed always gives the same
// board.
#ifndef BBS_BENCH_BOARD_RANDOM_H_
#define BBS_BENCH_BOARD_RANDOM_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace bbs {

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // 0 to n - 1.
  int Below(int n) { return int(Next() % uint64_t(n)); }
  // In [0, 1).
  double Unit() { return double(Next() >> 11) * 0x1p-53; }
  // True with probability p.
  bool Chance(double p) { return Unit() < p; }
  // An index drawn with the given weights.
  int Weighted(std::initializer_list<double> weights) {
    double total = 0;
    for (double w : weights) total += w;
    double x = Unit() * total;
    int i = 0;
    for (double w : weights) {
      if (x < w) return i;
      x -= w;
      ++i;
    }
    return i - 1;
  }
  template <size_t N>
  const char* Pick(const char* const (&list)[N]) {
    return list[Below(int(N))];
  }

 private:
  uint64_t state_;
};

}  // namespace bbs

#endif  // BBS_BENCH_BOARD_RANDOM_H_
