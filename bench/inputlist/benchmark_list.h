#pragma once
// The input list the benchmark fills. One place to switch from the list held
// in memory to the window's own list model.

#include <memory>

#include "inputlist/input_list.h"

namespace pictograve::bench {

std::unique_ptr<InputList> MakeBenchmarkList();
const char* BenchmarkListName();

}  // namespace pictograve::bench
