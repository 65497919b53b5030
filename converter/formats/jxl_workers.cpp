// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/jxl_workers.h"

namespace pictograve::convert {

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
    {
        const std::lock_guard lock(self.mutex_);
        self.opaque_ = jpegxl_opaque;
        self.function_ = function;
        self.next_ = start;
        self.end_ = end;
        self.worker_busy_ = true;
        ++self.job_;
    }
    self.wake_.notify_one();
    self.take_work(0);
    std::unique_lock lock(self.mutex_);
    self.done_.wait(lock, [&self] { return !self.worker_busy_; });
    return 0;
}

void JxlWorkers::take_work(std::uint32_t thread)
{
    for (std::uint32_t value = next_++; value < end_; value = next_++)
        function_(opaque_, value, thread);
}

void JxlWorkers::work()
{
    std::uint64_t done_job = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || job_ != done_job; });
        if (stopping_)
            return;
        done_job = job_;
        lock.unlock();
        take_work(1);
        lock.lock();
        worker_busy_ = false;
        done_.notify_one();
    }
}

}  // namespace pictograve::convert
