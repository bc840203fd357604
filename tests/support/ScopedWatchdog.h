#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

// Aborts the test program when the scope is still alive after a minute: a read that blocks on a
// pipe or a parser that never ends must fail the run rather than stall it. The minute is far
// beyond what the watched work takes even in a sanitizer build on a busy machine.
class ScopedWatchdog
{
public:
    explicit ScopedWatchdog (std::string whatRuns)
        : thread ([this, what = std::move (whatRuns)] {
              std::unique_lock<std::mutex> lock (mutex);
              if (! finished.wait_for (lock, limit, [this] { return done; }))
              {
                  std::fprintf (stderr, "Watchdog: %s did not finish within %d s\n", what.c_str(), static_cast<int> (limit.count()));
                  std::abort();
              }
          })
    {
    }

    ~ScopedWatchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        finished.notify_all();
        thread.join();
    }

private:
    static constexpr std::chrono::seconds limit { 60 };

    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread thread;
};
