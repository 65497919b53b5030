// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

/* measure: runs commands one after another, separated by "::", and prints
 *   WALL_SECONDS CPU_SECONDS PEAK_RSS_KB STATUS
 * for the whole sequence: wall time from the first start to the last end,
 * user+system time of all of them, the largest peak resident size of any,
 * and 0 when every command exited 0 (else the first non-zero status).
 * Built by run.sh; not part of the product. */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double seconds(struct timeval t) { return t.tv_sec + t.tv_usec / 1e6; }

int main(int argc, char** argv) {
  struct timespec start, end;
  double cpu = 0;
  long peak = 0;
  int status_out = 0;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (int i = 1; i < argc;) {
    int j = i;
    while (j < argc && strcmp(argv[j], "::") != 0) ++j;
    argv[j < argc ? j : argc] = NULL;
    pid_t pid = fork();
    if (pid == 0) {
      execvp(argv[i], argv + i);
      _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) < 0) return 1;
    cpu += seconds(usage.ru_utime) + seconds(usage.ru_stime);
    if (usage.ru_maxrss > peak) peak = usage.ru_maxrss;
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (code != 0 && status_out == 0) status_out = code;
    i = j + 1;
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  printf("%.6f %.6f %ld %d\n", (end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9, cpu, peak,
         status_out);
  return 0;
}
