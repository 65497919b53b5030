// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <jxl/parallel_runner.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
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
    struct Job;
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    bool stopping_ = false;
    std::shared_ptr<Job> job_;
    std::thread worker_;
};

}  // namespace pictograve::convert
