// Runs fn(0) .. fn(count - 1) on threads of their own and waits for all.
#pragma once

#include <cstddef>
#include <thread>
#include <vector>

namespace vorev_line {

template <typename Function>
void ParallelFor(std::size_t count, Function function) {
    std::vector<std::thread> threads;
    threads.reserve(count);
    for (std::size_t i = 0; i < count; ++i) threads.emplace_back(function, i);
    for (std::thread& thread : threads) thread.join();
}

}  // namespace vorev_line
