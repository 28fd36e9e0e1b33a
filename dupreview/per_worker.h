// What one worker thread gathers on its own (counts, pairs found), kept a
// cache line apart from the next thread's: threads that count side by side
// in one array would otherwise slow each other down on every count.
#ifndef BBS_DUPREVIEW_PER_WORKER_H_
#define BBS_DUPREVIEW_PER_WORKER_H_

namespace bbs {

template <typename T>
struct alignas(64) PerWorker {
  T value{};
};

}  // namespace bbs

#endif  // BBS_DUPREVIEW_PER_WORKER_H_
