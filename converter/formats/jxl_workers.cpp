// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/jxl_workers.h"

#include <atomic>

namespace pictograve::convert {

// One call of the runner: the values still to take and those taken but not
// finished. The caller waits only for values the worker has taken, never for
// a worker that has not woken yet (on a busy machine it may wake late, find
// nothing left and go back to sleep).
struct JxlWorkers::Job {
    void* opaque = nullptr;
    JxlParallelRunFunction function = nullptr;
    std::uint32_t end = 0;
    std::atomic<std::uint32_t> next{0};
    std::atomic<std::uint32_t> unfinished{0};

    // Runs values until none is left; true when it finished the last one.
    bool take_work(std::uint32_t thread)
    {
        bool finished_last = false;
        for (std::uint32_t value = next++; value < end; value = next++) {
            function(opaque, value, thread);
            finished_last = --unfinished == 0;
        }
        return finished_last;
    }
};

JxlWorkers::JxlWorkers() : worker_([this] { work(); }) {}

JxlWorkers::~JxlWorkers()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

JxlParallelRetCode JxlWorkers::run(void* runner, void* jpegxl_opaque, JxlParallelRunInit init,
                                   JxlParallelRunFunction function, std::uint32_t start, std::uint32_t end)
{
    auto& self = *static_cast<JxlWorkers*>(runner);
    if (init(jpegxl_opaque, 2) != 0)
        return JXL_PARALLEL_RET_RUNNER_ERROR;
    if (end <= start + 1) {
        for (std::uint32_t value = start; value < end; ++value)
            function(jpegxl_opaque, value, 0);
        return 0;
    }
    auto job = std::make_shared<Job>();
    job->opaque = jpegxl_opaque;
    job->function = function;
    job->end = end;
    job->next = start;
    job->unfinished = end - start;
    {
        const std::lock_guard lock(self.mutex_);
        self.job_ = job;
    }
    self.wake_.notify_one();
    job->take_work(0);
    std::unique_lock lock(self.mutex_);
    self.done_.wait(lock, [&job] { return job->unfinished == 0; });
    return 0;
}

void JxlWorkers::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || job_; });
        if (stopping_)
            return;
        const std::shared_ptr<Job> job = std::move(job_);
        lock.unlock();
        const bool finished_last = job->take_work(1);
        lock.lock();
        if (finished_last)
            done_.notify_one();
    }
}

}  // namespace pictograve::convert
