// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Runs one piece of work in a child process of its own, so that its wall
// time, CPU time (with every program it started) and peak memory (the
// largest of it and those programs) are measured apart from the rest.

#include <functional>
#include <string>

namespace pictograve::bench {

struct Measurement {
  std::string name;
  double wallSeconds = 0;
  double cpuSeconds = 0;
  long peakKilobytes = 0;
  bool succeeded = false;
};

// work returns true when it did everything it should.
Measurement MeasureInChild(const std::string& name, const std::function<bool()>& work);

}  // namespace pictograve::bench
