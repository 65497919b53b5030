#include "benchmark_list.h"

namespace pictograve::bench {

std::unique_ptr<InputList> MakeBenchmarkList() { return std::make_unique<MemoryInputList>(); }

const char* BenchmarkListName() { return "MemoryInputList"; }

}  // namespace pictograve::bench
