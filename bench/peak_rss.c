/* Peak resident memory of a command: peak_rss RUNS COMMAND [ARGUMENT...]
 *
 * Runs the command RUNS times with its standard output discarded and prints the median of the
 * peak resident set sizes, in KiB, as the kernel reports them for each finished child. Address
 * space randomisation is turned off for the child: where the stack and libraries land changes
 * how many pages a run touches, and two programs are only comparable with the same layout. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/personality.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

static int by_value(const void* lhs, const void* rhs) {
  const long a = *(const long*)lhs;
  const long b = *(const long*)rhs;
  return (a > b) - (a < b);
}

int main(int argc, char** argv) {
  if (argc < 3 || atoi(argv[1]) < 1 || atoi(argv[1]) > 1000) {
    fprintf(stderr, "usage: peak_rss RUNS(1-1000) COMMAND [ARGUMENT...]\n");
    return 2;
  }
  const int runs = atoi(argv[1]);
  long peaks[1000];
  for (int i = 0; i < runs; ++i) {
    const pid_t child = fork();
    if (child < 0) {
      perror("fork");
      return 1;
    }
    if (child == 0) {
      if (personality(ADDR_NO_RANDOMIZE) < 0) {
        _exit(127);
      }
      const int null = open("/dev/null", O_WRONLY);
      if (null < 0 || dup2(null, STDOUT_FILENO) < 0) {
        _exit(127);
      }
      execvp(argv[2], argv + 2);
      perror(argv[2]);
      _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (wait4(child, &status, 0, &usage) < 0) {
      perror("wait4");
      return 1;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      fprintf(stderr, "peak_rss: %s did not exit 0\n", argv[2]);
      return 1;
    }
    peaks[i] = usage.ru_maxrss;
  }
  qsort(peaks, (size_t)runs, sizeof peaks[0], by_value);
  printf("%ld\n", peaks[runs / 2]);
  return 0;
}
