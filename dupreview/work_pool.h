// Work spread over the machine's cores: a fixed list of chunks, each done
// once by one of N threads, the calling thread among them.
//
// What a chunk produces is kept by chunk number and merged in that order by
// the caller, so the result never depends on the number of threads or on
// which thread took which chunk. The calling thread watches the keyboard
// between its chunks (the others never do), so a break or a kill signal
// stops every thread before its next chunk and then ends the run as
// usual. A failure in any chunk does the same; of the chunks that failed
// before every thread stopped, the lowest one's failure ends the run.
// The other threads start with the run's signals blocked, so that the
// calling thread takes every one of them.
#ifndef BBS_DUPREVIEW_WORK_POOL_H_
#define BBS_DUPREVIEW_WORK_POOL_H_

#include <cstddef>
#include <functional>

namespace bbs {

// The threads a run uses: `asked`, or one for each core when 0.
int ThreadsToUse(int asked);

// Calls work(chunk, worker) for every chunk from 0 to chunks - 1 on
// `threads` threads; `worker` (0 to threads - 1) names the thread, for
// scratch space of its own. Returns when every chunk is done, or throws
// what stopped the work.
void ForEachChunk(size_t chunks, int threads,
                  const std::function<void(size_t chunk, int worker)>& work);

}  // namespace bbs

#endif  // BBS_DUPREVIEW_WORK_POOL_H_
