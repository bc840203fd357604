#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

// Aborts the test program when the scope is still alive after ten seconds: a read that blocks
// on a pipe or a parser that never ends must fail the run rather than stall it.
class ScopedWatchdog
{
public:
    explicit ScopedWatchdog (std::string whatRuns)
        : thread ([this, what = std::move (whatRuns)] {
              std::unique_lock<std::mutex> lock (mutex);
              if (! finished.wait_for (lock, std::chrono::seconds (10), [this] { return done; }))
              {
                  std::fprintf (stderr, "Watchdog: %s did not finish within 10 s\n", what.c_str());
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
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread thread;
};
