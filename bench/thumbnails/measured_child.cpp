// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "measured_child.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace pictograve::bench {

Measurement MeasureInChild(const std::string& name, const std::function<bool()>& work) {
  Measurement result{name};
  std::fflush(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) _exit(work() ? 0 : 1);
  if (child < 0) return result;
  int status = 0;
  struct rusage usage {};
  // wait4 reports the child with every descendant it waited for: CPU time
  // adds up, and the peak is the largest resident size among them.
  if (::wait4(child, &status, 0, &usage) != child) return result;
  result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.cpuSeconds =
      usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
  result.peakKilobytes = usage.ru_maxrss;
  result.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

}  // namespace pictograve::bench
