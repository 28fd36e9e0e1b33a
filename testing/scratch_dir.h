// Test support: a fresh directory that is removed with everything in it
// when the object goes, and that is the current directory meanwhile.
#ifndef BBS_TESTING_SCRATCH_DIR_H_
#define BBS_TESTING_SCRATCH_DIR_H_

#include <string>
#include <string_view>

namespace bbs {

// The bytes of the file at `path`; "" when it cannot be read.
std::string ReadWholeFile(const std::string& path);

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string PathOf(std::string_view name) const;

  void WriteFile(std::string_view name, std::string_view bytes) const;
  std::string ReadFile(std::string_view name) const;
  bool Exists(std::string_view name) const;

 private:
  std::string path_;
  std::string previous_cwd_;
};

}  // namespace bbs

#endif  // BBS_TESTING_SCRATCH_DIR_H_
