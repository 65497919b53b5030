// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The input list the benchmark fills: the window's own list model, shown in
// the window's list view, so that the figures include the list on screen.

#include <memory>

#include "inputlist/input_list.h"

namespace pictograve::bench {

class BenchmarkList : public InputList {
 public:
  // Lets the view catch up with every appended or removed item, as the
  // window does once the handler has returned.
  virtual void settle() = 0;
};

std::unique_ptr<BenchmarkList> MakeBenchmarkList();
const char* BenchmarkListName();

}  // namespace pictograve::bench
