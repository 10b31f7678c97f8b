#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform.h"

namespace lumhost {

struct Ticker {
    void (*tick)(void*) = nullptr;
    void* argument = nullptr;
    std::chrono::milliseconds interval{0};
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    bool finished = false;
    std::thread thread;
};

namespace {

std::mutex g_console;

void RunTicker(Ticker* ticker) {
    std::unique_lock<std::mutex> lock(ticker->mutex);
    while (!ticker->wake.wait_for(lock, ticker->interval, [ticker] { return ticker->stop; })) {
        lock.unlock();
        ticker->tick(ticker->argument);
        lock.lock();
    }
    ticker->finished = true;
    ticker->wake.notify_all();
}

// A tick blocked on a stalled terminal must not hold up the end of the
// command: after this long the thread is left to itself.
constexpr std::chrono::seconds kStopBound{10};

}  // namespace

void SleepMilliseconds(unsigned milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void LockConsole() {
    g_console.lock();
}

void UnlockConsole() {
    g_console.unlock();
}

Ticker* StartTicker(void (*tick)(void*), void* argument, unsigned intervalMs) {
    auto* ticker = new Ticker;
    ticker->tick = tick;
    ticker->argument = argument;
    ticker->interval = std::chrono::milliseconds(intervalMs);
    try {
        ticker->thread = std::thread(&RunTicker, ticker);
    } catch (const std::system_error&) {
        delete ticker;  // no thread, no progress line: the command runs all the same
        return nullptr;
    }
    return ticker;
}

void StopTicker(Ticker* ticker) {
    if (ticker == nullptr) return;
    bool finished = false;
    {
        std::unique_lock<std::mutex> lock(ticker->mutex);
        ticker->stop = true;
        ticker->wake.notify_all();
        finished = ticker->wake.wait_for(lock, kStopBound, [ticker] { return ticker->finished; });
    }
    if (!finished) {
        ticker->thread.detach();  // the ticker stays allocated for the thread
        return;
    }
    ticker->thread.join();
    delete ticker;
}

}  // namespace lumhost
