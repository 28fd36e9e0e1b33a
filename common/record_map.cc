#include "common/record_map.h"

#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "common/failure.h"
#include "common/input_watch.h"
#include "common/keyboard_watch.h"
#include "common/os.h"
#include "common/os_error.h"

namespace bbs {
namespace {

// The copy under way in this thread, for the SIGBUS handler to leave (the
// signal comes to the thread that touched the page); nullptr otherwise.
thread_local sigjmp_buf* volatile copy_under_way = nullptr;
struct sigaction saved_bus_action;
int maps_alive = 0;

void OnBusError(int signal, siginfo_t* info, void* context) {
  if (copy_under_way != nullptr) {
    sigjmp_buf* jump = copy_under_way;
    copy_under_way = nullptr;
    siglongjmp(*jump, 1);
  }
  // Not ours: the fault happens again under the disposition found at start.
  sigaction(signal, &saved_bus_action, nullptr);
  (void)info;
  (void)context;
}

void TakeBusErrors() {
  if (maps_alive++ > 0) return;
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  // SA_NODEFER: the jump out of the handler leaves SIGBUS unblocked.
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  action.sa_sigaction = OnBusError;
  sigaction(SIGBUS, &action, &saved_bus_action);
}

void GiveBusErrorsBack() {
  if (--maps_alive == 0) sigaction(SIGBUS, &saved_bus_action, nullptr);
}

// Copies `n` bytes of the mapping; false when a page could not be read.
bool GuardedCopy(char* to, const char* from, size_t n) {
  sigjmp_buf jump;
  if (sigsetjmp(jump, 0) != 0) return false;
  copy_under_way = &jump;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(to, from, n);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  copy_under_way = nullptr;
  return true;
}

}  // namespace

RecordMap::RecordMap(RecordFile& file, off_t size) : file_(file), size_(size) {
  if (size_ <= 0) return;
  void* data =
      ::mmap(nullptr, size_t(size_), PROT_READ, MAP_SHARED, file_.fd(), 0);
  if (data == MAP_FAILED) return;
  data_ = static_cast<const char*>(data);
  mapped_ = size_t(size_);
  TakeBusErrors();
}

RecordMap::~RecordMap() {
  if (data_ == nullptr) return;
  ::munmap(const_cast<char*>(data_), mapped_);
  GiveBusErrorsBack();
}

void RecordMap::Unreadable(long n) {
  InputCheck check = file_.watch_.Check();
  if (check.to_raise) throw *check.to_raise;
  Fail(msg::kDeviceIoError, file_.ReadPlace(n));
}

void RecordMap::Read(long n, std::span<char> image) {
  if (data_ != nullptr) WatchKeyboard();
  ReadUnwatched(n, image);
}

void RecordMap::ReadUnwatched(long n, std::span<char> image) {
  size_t start = size_t(n - 1) * size_t(file_.record_length());
  size_t end = size_t(size_);
  if (data_ == nullptr) {
    // Not mapped: one read of the record, no further than `size`.
    file_.set_block_records(1);
    file_.Read(n, image);
    size_t kept = start < end ? std::min(image.size(), end - start) : 0;
    std::memset(image.data() + kept, 0, image.size() - kept);
    return;
  }
  file_.CheckRead(n, image.size());
  size_t got = start < mapped_ ? std::min(image.size(), mapped_ - start) : 0;
  if (got > 0 && !GuardedCopy(image.data(), data_ + start, got)) {
    Unreadable(n);
  }
  std::memset(image.data() + got, 0, image.size() - got);
}

}  // namespace bbs
