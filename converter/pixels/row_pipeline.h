// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace pictograve::convert {

// Below this many samples a second thread costs more than it saves.
inline constexpr std::size_t kSamplesWorthAThread = 1 << 20;

// Decodes and resamples at the same time: `produce(rows, first, count)` fills
// batches of rows on the calling thread (so decoder errors are thrown where
// the decoder lives), while `consume(rows, count)` takes the previous batch on
// a second thread. Two buffers alternate between them. An exception on either
// side stops both and is rethrown here.
template <typename Sample, typename Produce, typename Consume>
void run_row_pipeline(int row_count, std::size_t samples_per_row, int batch_rows, Produce&& produce, Consume&& consume)
{
    batch_rows = std::max(1, batch_rows);
    if (static_cast<std::size_t>(row_count) * samples_per_row < kSamplesWorthAThread) {
        std::vector<Sample> rows(samples_per_row * batch_rows);
        for (int first = 0; first < row_count; first += batch_rows) {
            const int count = std::min(batch_rows, row_count - first);
            produce(rows.data(), first, count);
            consume(rows.data(), count);
        }
        return;
    }

    std::vector<Sample> buffers[2] = {std::vector<Sample>(samples_per_row * batch_rows),
                                      std::vector<Sample>(samples_per_row * batch_rows)};
    int counts[2] = {0, 0};
    bool full[2] = {false, false};
    bool finished = false;
    bool stopped = false;
    std::exception_ptr consumer_error;
    std::mutex mutex;
    std::condition_variable changed;

    std::thread consumer([&] {
        try {
            for (int i = 0;; i ^= 1) {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return full[i] || finished || stopped; });
                if (stopped || !full[i])
                    return;
                lock.unlock();
                consume(static_cast<const Sample*>(buffers[i].data()), counts[i]);
                lock.lock();
                full[i] = false;
                changed.notify_all();
            }
        } catch (...) {
            std::lock_guard lock(mutex);
            consumer_error = std::current_exception();
            stopped = true;
            changed.notify_all();
        }
    });

    try {
        int i = 0;
        for (int first = 0; first < row_count; first += batch_rows, i ^= 1) {
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return !full[i] || stopped; });
                if (stopped)
                    break;
            }
            const int count = std::min(batch_rows, row_count - first);
            produce(buffers[i].data(), first, count);
            std::lock_guard lock(mutex);
            counts[i] = count;
            full[i] = true;
            changed.notify_all();
        }
        std::lock_guard lock(mutex);
        finished = true;
        changed.notify_all();
    } catch (...) {
        {
            std::lock_guard lock(mutex);
            stopped = true;
            changed.notify_all();
        }
        consumer.join();
        throw;
    }
    consumer.join();
    if (consumer_error)
        std::rethrow_exception(consumer_error);
}

}  // namespace pictograve::convert
