// Work on many mazes spread over threads: each thread takes the next index not yet taken,
// so that a slow maze holds no one up, and whatever depends on the index alone comes out
// the same whatever the number of threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace maze {

// The threads to use when none are asked for: one a core, at least one.
inline unsigned defaultThreads() {
    return std::max(1u, std::thread::hardware_concurrency());
}

// Calls work(index, state) for every index 0 to count - 1 on at most `threads` threads
// (0: defaultThreads()), the calling thread one of them; each thread makes its own
// state with makeState() once, so that a thread reuses what it holds (a maze's memory)
// from one index to the next. The order in which indexes run is not fixed: work must
// keep what it finds by index. The first exception stops every thread from taking
// another index and is thrown again once all have stopped. With one thread, or one
// index, no thread is started; where the system refuses a thread, fewer do the work.
template <class MakeState, class Work>
void onThreads(std::uint32_t count, unsigned threads, MakeState makeState, Work work) {
    if (threads == 0)
        threads = defaultThreads();
    threads = std::min<unsigned>(threads, std::max<std::uint32_t>(count, 1));
    std::atomic<std::uint32_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failureMutex;
    const auto run = [&] {
        try {
            auto state = makeState();
            for (std::uint32_t index = next++; index < count && !failed; index = next++)
                work(index, state);
        } catch (...) {
            const std::lock_guard lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
            failed = true;
        }
    };
    std::vector<std::thread> workers;
    try {
        for (unsigned i = 1; i < threads; ++i)
            workers.emplace_back(run);
    } catch (const std::system_error&) {
        // The system gives no more threads: the ones started, and this one, do the work.
    }
    run();
    for (std::thread& worker : workers)
        worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace maze
