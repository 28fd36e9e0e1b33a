// benchrun: runs one program in a directory and reports how long it took
// and how much memory it used at most.
//
//   benchrun DIR PROGRAM [NAME=VALUE...] [-- ARGUMENT...]
//
// The NAME=VALUE arguments are added to the program's environment; those
// after "--" are the program's arguments (for timing dd or cat). Prints
// one line: the program's name, its exit status, the wall time, the user
// and system CPU time, the peak resident set size (from wait4) and the
// peak private memory (anonymous resident memory, RssAnon, sampled from
// /proc every millisecond), e.g.
//
//   dupfinder  status 0  wall 1.234 s  user 0.501 s  sys 0.720 s  peak 3.4 MiB
//   private 1.1 MiB
//
// Standard input is /dev/null; the program's standard output goes to ours.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

double Seconds(const timeval& t) { return double(t.tv_sec) + t.tv_usec * 1e-6; }

double Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) + now.tv_nsec * 1e-9;
}

// The process's anonymous resident memory in KiB, or 0 once it has gone.
long AnonymousKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("RssAnon:", 0) == 0) return std::atol(line.c_str() + 8);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: benchrun DIR PROGRAM [NAME=VALUE...] [-- "
                 "ARGUMENT...]\n");
    return 2;
  }
  const char* dir = argv[1];
  std::string program = argv[2];
  std::string name = program.substr(program.find_last_of('/') + 1);

  double start = Now();
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("benchrun: fork");
    return 1;
  }
  if (pid == 0) {
    int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, STDIN_FILENO);
    std::vector<char*> arguments = {argv[2]};
    bool after_dashes = false;
    for (int i = 3; i < argc; ++i) {
      if (after_dashes) {
        arguments.push_back(argv[i]);
      } else if (std::string(argv[i]) == "--") {
        after_dashes = true;
      } else {
        putenv(argv[i]);
      }
    }
    arguments.push_back(nullptr);
    if (chdir(dir) != 0) {
      std::perror("benchrun: chdir");
      _exit(125);
    }
    execvp(program.c_str(), arguments.data());
    std::perror("benchrun: exec");
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  long anonymous = 0;
  for (;;) {
    pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      std::perror("benchrun: wait4");
      return 1;
    }
    anonymous = std::max(anonymous, AnonymousKib(pid));
    const timespec pause = {0, 1000000};
    nanosleep(&pause, nullptr);
  }
  double wall = Now() - start;
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf(
      "%-10s status %d  wall %8.3f s  user %7.3f s  sys %7.3f s  peak %7.1f "
      "MiB  private %7.1f MiB\n",
      name.c_str(), code, wall, Seconds(usage.ru_utime),
      Seconds(usage.ru_stime), double(usage.ru_maxrss) / 1024.0,
      double(anonymous) / 1024.0);
  return code;
}
