// benchrun: runs one program in a directory and reports how long it took
// and how much memory it used at most.
//
//   benchrun DIR PROGRAM
//
// Prints one line: the program's name, its exit status, the wall time, the
// user and system CPU time and the peak resident set size, e.g.
//
//   dupfinder  status 0  wall 12.34 s  user 5.01 s  sys 7.20 s  peak 3.4 MiB
//
// Standard input is /dev/null; the program's standard output goes to ours.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

double Seconds(const timeval& t) { return double(t.tv_sec) + t.tv_usec * 1e-6; }

double Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) + now.tv_nsec * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: benchrun DIR PROGRAM\n");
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
    if (chdir(dir) != 0) {
      std::perror("benchrun: chdir");
      _exit(125);
    }
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    std::perror("benchrun: exec");
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("benchrun: wait4");
      return 1;
    }
  }
  double wall = Now() - start;
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf(
      "%-10s status %d  wall %8.2f s  user %8.2f s  sys %8.2f s  peak %.1f "
      "MiB\n",
      name.c_str(), code, wall, Seconds(usage.ru_utime),
      Seconds(usage.ru_stime), double(usage.ru_maxrss) / 1024.0);
  return code;
}
