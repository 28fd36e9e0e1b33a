// One dupreview run or decide at a time in a board directory.
//
// The lock is an exclusive flock on `dupreview.lock` in the directory,
// created empty with mode 0600 when missing and never removed (removing a
// lock file lets two runs each lock a different file of that name). It is
// held for the object's lifetime and goes with the descriptor, so a run that
// dies for any reason, SIGKILL included, leaves no stale lock.
//
// Once it holds the lock, it removes the temporary files of dupreview's
// outputs that a run killed outright left behind (replaced_file.h); so a
// run takes the lock before it creates any output.
//
// When another run holds it, taking it fails at once with "Permission
// denied in opening dupreview.lock, which another run of dupreview holds",
// before anything is read or written; a lock file the run may not open
// fails as any other opening does. A file system that keeps no
// locks lets the run go on unlocked, as the other programs do (and then
// nothing is removed).
#ifndef BBS_DUPREVIEW_REVIEW_LOCK_H_
#define BBS_DUPREVIEW_REVIEW_LOCK_H_

#include <string>

namespace bbs {

inline constexpr char kReviewLockName[] = "dupreview.lock";

class ReviewLock {
 public:
  // Takes the lock of `directory` ("." for the current one).
  explicit ReviewLock(const std::string& directory = ".");
  ~ReviewLock();
  ReviewLock(const ReviewLock&) = delete;
  ReviewLock& operator=(const ReviewLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace bbs

#endif  // BBS_DUPREVIEW_REVIEW_LOCK_H_
