/*
 * Gives a test an empty directory of its own and makes it the working directory, so relative names
 * used by the code under test land there. The working directory belongs to the whole process, so
 * nested instances must end in reverse order.
 */
#include "testing/scratch_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/dos_path.h"

namespace bbs {

// A file that cannot be opened reads as an empty string, the same as an empty file; Exists tells
// them apart.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

ScratchDir::ScratchDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/bbs.XXXXXX";
  // mkdtemp writes the final name over the X's, hence the writable buffer.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a scratch directory");
  }
  path_ = pattern;
  previous_cwd_ = std::filesystem::current_path();
  std::filesystem::current_path(path_);
  ForgetLookups();
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // Step out first, so the process is not left in a removed directory.
  std::filesystem::current_path(previous_cwd_, ignored);
  ForgetLookups();
  // Make everything removable again before removing it.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    // Runs before the iterator steps into the entry, so a subdirectory without permissions can
    // still be entered and emptied.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::PathOf(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

void ScratchDir::WriteFile(std::string_view name,
                           std::string_view bytes) const {
  std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  // Also catches a failed open, such as a missing parent directory.
  if (!out) throw std::runtime_error("cannot write " + PathOf(name));
}

std::string ScratchDir::ReadFile(std::string_view name) const {
  return ReadWholeFile(PathOf(name));
}

bool ScratchDir::Exists(std::string_view name) const {
  return std::filesystem::exists(PathOf(name));
}

}  // namespace bbs
