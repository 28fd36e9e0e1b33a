/*
 * Checks DOS-style file names and turns them into host paths. CheckFileName refuses a bad name by
 * throwing; HostPath then picks a starting directory from the drive, splits the rest into
 * components and lets Locate match each one against the disk, the result of one step being the
 * directory of the next. AbsolutePath folds a host path as text. HostPath and AbsolutePath share
 * one process-wide store of earlier answers, which stays in force until ForgetLookups empties it.
 */
#include "common/dos_path.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "common/failure.h"
#include "common/os.h"

namespace bbs {
namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

bool IsDriveLetter(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') ||
          (name[0] >= 'a' && name[0] <= 'z'));
}

// Looks at the first five characters only, so "COM2:x" is a device too, while "COM3:" is not in
// the list and is refused later for its colon.
bool IsDeviceName(std::string_view name) {
  static constexpr std::array<std::string_view, 9> kDevices = {
      "KYBD", "SCRN", "CONS", "COM1", "COM2", "LPT1", "LPT2", "LPT3", "PIPE"};
  if (name.size() < 5 || name[4] != ':') return false;
  for (std::string_view device : kDevices) {
    if (EqualIgnoringCase(name.substr(0, 4), device)) return true;
  }
  return false;
}

// Takes an unsigned char so that bytes above 127 do not turn negative and pass for control
// characters.
bool IsForbidden(unsigned char c) {
  static constexpr std::string_view kForbidden = "*?\"+,:;<=>[]|";
  return c < 32 || kForbidden.find(char(c)) != std::string_view::npos;
}

// The host directory of drive `letter`, or "" when the drive has none.
std::string DriveRoot(char letter) {
  std::string variable = "DOS_DRIVE_";
  variable += Upper(letter);
  if (const char* root = std::getenv(variable.c_str()); root && *root) {
    return root;
  }
  return Upper(letter) == 'C' ? "/" : "";
}

std::vector<std::string> Components(std::string_view path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '/' || c == '\\') {
      if (!part.empty()) parts.push_back(std::move(part));
      // A moved-from string has an unspecified value, so it is emptied before the next component.
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// `name` inside directory `dir` ("" for the current one): the exact name when
// it exists (or cannot be looked at), else the one entry that matches it
// ignoring case, else the name as given. `found` tells whether an entry
// of that name was there.
std::string Locate(const std::string& dir, const std::string& name,
                   bool* found) {
  std::string exact = Join(dir, name);
  struct stat st;
  *found = true;
  // errno means something only once Stat has failed, so the order of these tests matters; errors
  // such as EACCES count as found.
  if (name == "." || name == ".." || os().Stat(exact.c_str(), &st) == 0 ||
      errno != ENOENT) {
    return exact;
  }
  *found = false;
  std::vector<std::string> entries;
  if (!os().ListDirectory(dir.empty() ? "." : dir.c_str(), &entries)) {
    return exact;
  }
  const std::string* match = nullptr;
  for (const std::string& entry : entries) {
    if (!EqualIgnoringCase(entry, name)) continue;
    if (match != nullptr) return exact;  // ambiguous: take none
    match = &entry;
  }
  if (match == nullptr) return exact;
  *found = true;
  return Join(dir, *match);
}

// What this run has looked up: the host paths of names whose every
// component was found, by drive directory and name, and the current
// directory.
struct Remembered {
  std::unordered_map<std::string, std::string> host_paths;
  std::string current_directory;
};

Remembered& remembered() {
  static Remembered things;
  return things;
}

}  // namespace

void CheckFileName(std::string_view name, const std::string& place) {
  if (name.empty()) Fail(msg::kBadFileNameOrNumber, place);
  // Comes before the character check, which would refuse the same name for its colon with another
  // message.
  if (IsDeviceName(name)) Fail(msg::kDeviceUnavailable, place);
  size_t start = IsDriveLetter(name) ? 2 : 0;
  for (size_t i = start; i < name.size(); ++i) {
    if (IsForbidden(static_cast<unsigned char>(name[i]))) {
      Fail(msg::kBadFileName, place);
    }
  }
}

std::string HostPath(std::string_view name, const std::string& place) {
  std::string dir;
  if (IsDriveLetter(name)) {
    dir = DriveRoot(name[0]);
    if (dir.empty()) Fail(msg::kDeviceUnavailable, place);
    name.remove_prefix(2);
  } else if (!name.empty() && (name[0] == '\\' || name[0] == '/')) {
    dir = DriveRoot('C');
  }
  // The NUL keeps directory and name apart. The drive is already resolved, so "c:\x" and "C:\x"
  // share a key, and a changed drive variable gives a new one.
  std::string key = dir + '\0' + std::string(name);
  auto& host_paths = remembered().host_paths;
  if (auto it = host_paths.find(key); it != host_paths.end()) {
    return it->second;
  }
  bool all_found = true;
  for (const std::string& part : Components(name)) {
    bool found;
    dir = Locate(dir, part, &found);
    all_found = all_found && found;
  }
  // A name with a missing component is not stored, since the file may be created later and must
  // then be looked up again.
  if (all_found) host_paths.emplace(std::move(key), dir);
  return dir;
}

void ForgetLookups() {
  remembered().host_paths.clear();
  remembered().current_directory.clear();
}

std::string AbsolutePath(const std::string& host_path) {
  std::string path = host_path;
  if (path.empty() || path[0] != '/') {
    std::string& cwd = remembered().current_directory;
    if (cwd.empty()) {
      std::vector<char> buffer(4096);
      // ERANGE means the buffer is too small: 4096 bytes become 8192, and so on. Any other error
      // leaves an empty string, which makes the path count from "/" and the next call ask again.
      while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
          buffer.assign(1, '\0');
          break;
        }
        buffer.resize(buffer.size() * 2);
      }
      cwd = buffer.data();
    }
    path = "/" + Join(cwd, path);
  }
  std::vector<std::string> kept;
  for (std::string& part : Components(path)) {
    if (part == ".") continue;
    if (part == "..") {
      // At the root ".." has nothing to remove: "/a/../../b" becomes "/b".
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(std::move(part));
  }
  std::string absolute;
  for (const std::string& part : kept) absolute += "/" + part;
  return absolute.empty() ? "/" : absolute;
}

}  // namespace bbs
