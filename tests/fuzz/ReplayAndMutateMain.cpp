// The driver that runs a fuzz target in the ordinary sanitizer build, where no coverage-guided
// engine is linked: it replays every seed file, then feeds mutated seeds for a bounded number of
// rounds or seconds, whichever ends first. A fault stops the run through the sanitizer, which
// fails the test; the input that caused it is written next to the working folder first.
//
//   <target> SEED_FOLDER [ROUNDS [SECONDS [RANDOM_SEED]]]
#include <sanitizer/common_interface_defs.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

// Defined by the fuzz target linked with this driver, with the same C linkage. The driver ignores
// the returned value, so a target reports a fault only by ending the process.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
using Bytes = std::vector<std::uint8_t>;

// The input being run, kept where the death callback and the watchdog can find it.
Bytes current;

// Runs both as the sanitizer's death callback and from the watchdog thread. It takes no lock,
// because the watchdog already holds the mutex when it calls this and locking again would
// deadlock.
void saveCurrentInput()
{
    // The name is fixed, so a later failure in the same folder overwrites the earlier file.
    const char* name = "fuzz-failing-input.bin";
    std::ofstream (name, std::ios::binary).write (reinterpret_cast<const char*> (current.data()), static_cast<std::streamsize> (current.size()));
    std::fprintf (stderr, "fuzz: the failing input (%zu bytes) is in %s\n", current.size(), name);
}

// Pieces of the formats the targets read, so that mutations reach past the first checks.
const std::vector<std::string> tokens {
    "<", ">", "/>", "</", "<?x?>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<!DOCTYPE a [<!ENTITY e \"x\">]>",
    "<!--", "-->", "<![CDATA[", "]]>", "&amp;", "&#x", "&#", "&#1114111;", "&e;", "=\"", "\"", "'", " a=\"1\"",
    "\xef\xbb\xbf", "\xf4", "\xc3\xa9", "VC2!", "PLUGINSTATE", "PROPERTIES", "VALUE", " name=\"", " val=\"",
    "{", "}", "[", "]", ":", ",", "\"ad_copy\"", "\"image_url\"", "99999999999999999999", "1e9999999999", "-", ".", "e",
    "\x89PNG\r\n\x1a\n", "IHDR", "IDAT", "IEND", "\xff\xd8\xff", "\xff\xc0", "\xff\xda", "\xff\xd9", "GIF89a", "GIF87a"
};

// Copies a random seed and applies one to six random edits to the copy; the seeds themselves stay
// unchanged. The seed list must not be empty, since its size is a divisor here, but a single seed
// may be.
Bytes mutated (const std::vector<Bytes>& seeds, std::mt19937& random)
{
    auto input = seeds[random() % seeds.size()];
    // Gives an index from 0 to n - 1, or 0 when n is 0. Callers pass size + 1 where the end of the
    // input is also a valid position.
    const auto pick = [&random] (std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t> (random() % n); };
    const int edits = 1 + static_cast<int> (random() % 6);

    for (int e = 0; e < edits; ++e)
    {
        switch (random() % 7)
        {
            case 0: if (! input.empty()) input[pick (input.size())] ^= static_cast<std::uint8_t> (1u << (random() % 8)); break;
            case 1: if (! input.empty()) input[pick (input.size())] = static_cast<std::uint8_t> (random()); break;
            case 2: input.insert (input.begin() + static_cast<std::ptrdiff_t> (pick (input.size() + 1)), static_cast<std::uint8_t> (random())); break;
            case 3:
            {
                const auto at = pick (input.size() + 1);
                // Removes up to 16 bytes without passing the end: with 10 bytes, at = 7 and a draw
                // of 10, only 3 go. When at is the end, nothing is erased.
                const auto count = std::min (input.size() - at, pick (16) + 1);
                input.erase (input.begin() + static_cast<std::ptrdiff_t> (at), input.begin() + static_cast<std::ptrdiff_t> (at + count));
                break;
            }
            case 4:
            {
                const auto& token = tokens[pick (tokens.size())];
                input.insert (input.begin() + static_cast<std::ptrdiff_t> (pick (input.size() + 1)), token.begin(), token.end());
                break;
            }
            // Only ever shortens the input, possibly to nothing, since the new size is at most the
            // old one.
            case 5: input.resize (pick (input.size() + 1)); break;
            default:
            {
                // A piece of one input copied into another place, or of another seed.
                const auto& other = seeds[pick (seeds.size())];
                if (other.empty())
                    break;
                const auto from = pick (other.size());
                const auto count = std::min (other.size() - from, pick (64) + 1);
                // A separate copy of up to 64 bytes, always taken from an unedited seed.
                const Bytes piece (other.begin() + static_cast<std::ptrdiff_t> (from), other.begin() + static_cast<std::ptrdiff_t> (from + count));
                input.insert (input.begin() + static_cast<std::ptrdiff_t> (pick (input.size() + 1)), piece.begin(), piece.end());
                break;
            }
        }
    }
    return input;
}

// Aborts the run when one input has not returned after a generous time: a hang is a fault.
class HangWatch
{
public:
    HangWatch()
        : thread ([this] {
              std::unique_lock<std::mutex> lock (mutex);
              while (! stopping)
              {
                  // Counting finished inputs tells a new input from a stuck one: if one ends and
                  // the next starts before this thread wakes, running is true again but the count
                  // has moved on.
                  const auto seen = finished.load();
                  // False means 30 seconds passed with the same input still running. The wait
                  // releases the mutex, so run can update the flags meanwhile.
                  if (! wake.wait_for (lock, std::chrono::seconds (30), [&] { return stopping || finished.load() != seen || ! running; }) && running)
                  {
                      std::fprintf (stderr, "fuzz: one input ran for more than 30 s\n");
                      saveCurrentInput();
                      std::abort();
                  }
                  // Sleeps without a time limit between inputs, so time spent mutating or reading
                  // files never counts as a hang.
                  wake.wait (lock, [&] { return stopping || running; });
              }
          })
    {
    }

    ~HangWatch()
    {
        {
            // Setting the flag under the mutex keeps the watchdog from missing it between testing
            // its condition and going to sleep.
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }
        wake.notify_all();
        // Destroying a std::thread that is still joinable would terminate the program.
        thread.join();
    }

    void run (const Bytes& input)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            // The target reads this same copy, so a saved file holds the bytes it was given.
            current = input;
            running = true;
        }
        wake.notify_all();
        // Called without the mutex; holding it would block the watchdog from waking to detect a
        // hang.
        LLVMFuzzerTestOneInput (current.data(), current.size());
        {
            const std::lock_guard<std::mutex> lock (mutex);
            running = false;
            ++finished;
        }
        wake.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable wake;
    std::atomic<std::uint64_t> finished { 0 };
    bool running = false, stopping = false;
    // Must stay the last member: members are initialised in declaration order, and the thread uses
    // all the others as soon as it starts.
    std::thread thread;
};
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s SEED_FOLDER [ROUNDS [SECONDS [RANDOM_SEED]]]\n", argv[0]);
        return 2;
    }

    // A ROUNDS of 0, or text that is not a number, replays the seeds and mutates nothing.
    const long rounds = argc > 2 ? std::atol (argv[2]) : 20000;
    const long seconds = argc > 3 ? std::atol (argv[3]) : 60;
    const auto randomSeed = argc > 4 ? static_cast<std::uint32_t> (std::strtoul (argv[4], nullptr, 10)) : 20261218u;

    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator (argv[1]))
        if (entry.is_regular_file())
            paths.push_back (entry.path());
    // Directory order is unspecified; sorting lets the same random seed pick the same seed files
    // on each run.
    std::sort (paths.begin(), paths.end());

    // Without this an empty folder would pass as a success, or reach the division by the seed
    // count in mutated.
    if (paths.empty())
    {
        std::fprintf (stderr, "fuzz: no seed files in %s\n", argv[1]);
        return 1;
    }

    // Installed before the first seed runs, so a fault during replay also saves its input.
    __sanitizer_set_death_callback (saveCurrentInput);
    HangWatch watch;

    std::vector<Bytes> seeds;
    for (const auto& path : paths)
    {
        std::ifstream file (path, std::ios::binary);
        seeds.emplace_back (std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>());
        watch.run (seeds.back());
        std::printf ("fuzz: seed %s (%zu bytes) ran\n", path.filename().c_str(), seeds.back().size());
    }

    std::mt19937 random (randomSeed);
    // The clock starts after the replay, so slow seeds do not use up the mutation time.
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::seconds (seconds);
    long done = 0;
    // The deadline is checked between inputs only; one already running may finish past it.
    for (; done < rounds && std::chrono::steady_clock::now() < deadline; ++done)
        watch.run (mutated (seeds, random));

    const auto elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    // Reached only if no input ended the process, which is why this can report success without
    // checking any result.
    std::printf ("fuzz: %zu seeds and %ld mutated inputs (random seed %u) ran in %.1f s without a fault\n",
                 seeds.size(), done, randomSeed, elapsed);
    return 0;
}
