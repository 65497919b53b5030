// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <jxl/parallel_runner.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace pictograve::convert {

// libjxl's work spread over two threads: the caller's and one worker. Ours
// rather than libjxl's own pool, which aborts the process when a thread
// cannot start; this one fails in its constructor (std::system_error), where
// the converter turns it into a refusal.
class JxlWorkers {
public:
    JxlWorkers();
    ~JxlWorkers();
    JxlWorkers(const JxlWorkers&) = delete;
    JxlWorkers& operator=(const JxlWorkers&) = delete;

    // libjxl's JxlParallelRunner, with `runner` this pool.
    static JxlParallelRetCode run(void* runner, void* jpegxl_opaque, JxlParallelRunInit init,
                                  JxlParallelRunFunction function, std::uint32_t start, std::uint32_t end);

private:
    void take_work(std::uint32_t thread);
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    bool stopping_ = false;
    bool worker_busy_ = false;
    std::uint64_t job_ = 0;
    void* opaque_ = nullptr;
    JxlParallelRunFunction function_ = nullptr;
    std::atomic<std::uint32_t> next_{0};
    std::uint32_t end_ = 0;
    std::thread worker_;
};

}  // namespace pictograve::convert
