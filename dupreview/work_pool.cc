/*
 * Hands out chunk numbers from one shared atomic counter, so a thread that finishes early simply
 * takes the next number. The calling thread runs the same loop as worker 0, after starting the
 * helpers. The first exception sets a stop flag that each thread reads before taking a chunk, and
 * it is rethrown once all have joined.
 */
#include "dupreview/work_pool.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "common/keyboard_watch.h"

namespace bbs {

int ThreadsToUse(int asked) {
  if (asked > 0) return asked;
  unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : int(cores);
}

void ForEachChunk(size_t chunks, int threads,
                  const std::function<void(size_t chunk, int worker)>& work) {
  std::atomic<size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex failure_lock;
  std::exception_ptr failure;
  size_t failed_chunk = chunks;

  auto run = [&](int worker) {
    for (;;) {
      if (worker == 0) {
        try {
          WatchKeyboard();
        } catch (...) {
          std::lock_guard<std::mutex> hold(failure_lock);
          // A break or kill signal comes before any chunk's failure.
          failure = std::current_exception();
          // No chunk number is below 0, so a later chunk failure cannot replace this one.
          failed_chunk = 0;
          stop = true;
          return;
        }
      }
      if (stop.load(std::memory_order_relaxed)) return;
      size_t chunk = next.fetch_add(1, std::memory_order_relaxed);
      if (chunk >= chunks) return;
      try {
        work(chunk, worker);
      } catch (...) {
        std::lock_guard<std::mutex> hold(failure_lock);
        if (failure == nullptr || chunk < failed_chunk) {
          failure = std::current_exception();
          failed_chunk = chunk;
        }
        stop = true;
        return;
      }
    }
  };

  // The caller counts as one thread: 8 threads and 3 chunks give 2 helpers, and 0 chunks give -1,
  // hence the clamp below.
  int helpers = int(std::min<size_t>(size_t(std::max(threads, 1)), chunks)) - 1;
  std::vector<std::thread> pool;
  pool.reserve(size_t(std::max(helpers, 0)));
  {
    SignalsHeldFromNewThreads held;  // this thread takes them all
    for (int worker = 1; worker <= helpers; ++worker) {
      try {
        pool.emplace_back(run, worker);
      } catch (const std::system_error&) {
        break;  // fewer threads than asked: the ones started do the work
      }
    }
  }
  run(0);
  // The helpers use this call's locals, so they must end before it returns or throws.
  for (std::thread& thread : pool) thread.join();
  if (failure != nullptr) std::rethrow_exception(failure);
}

}  // namespace bbs
