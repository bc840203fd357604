#include "processor/PluginProcessor.h"
#include "services/WebWorkerReaper.h"
#include "unit/ServicesTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// A worker that cannot end until the test lets it, and notes when it has been deleted.
class HeldWorker : public juce::Thread
{
public:
    HeldWorker (std::atomic<bool>& releasedFlag, std::atomic<bool>& deletedFlag)
        : juce::Thread ("held test worker"), released (releasedFlag), deleted (deletedFlag) {}

    ~HeldWorker() override
    {
        stopThread (-1);
        deleted = true;
    }

    void run() override
    {
        while (! released)
            juce::Thread::sleep (5);
    }

private:
    std::atomic<bool>& released;
    std::atomic<bool>& deleted;
};

TEST (WebWorkerReaper, TakesOverWorkersWithoutWaitingAndDeletesThemOnceTheyEnd)
{
    WebWorkerReaper reaper;
    std::atomic<bool> released { false }, deleted { false };
    auto worker = std::make_unique<HeldWorker> (released, deleted);
    auto* observed = worker.get();
    worker->startThread();

    reaper.adopt (std::move (worker)); // returns although the worker cannot end yet

    EXPECT_TRUE (observed->threadShouldExit()) << "told to exit when handed over";
    EXPECT_FALSE (deleted);

    released = true;
    reaper.waitUntilIdle();
    EXPECT_TRUE (deleted);
}

TEST (WebWorkerReaper, ItsDestructionWaitsForTheWorkersLeft)
{
    std::atomic<bool> released { false }, deleted { false };
    std::thread releaser;
    {
        WebWorkerReaper reaper;
        auto worker = std::make_unique<HeldWorker> (released, deleted);
        worker->startThread();
        reaper.adopt (std::move (worker));

        releaser = std::thread ([&] { juce::Thread::sleep (200); released = true; });
    }

    EXPECT_TRUE (deleted) << "the reaper went while its worker still ran";
    releaser.join();
}

TEST (WebWorkerReaper, TheLastProcessorToGoWaitsForTheWorkersLeft)
{
    const ServicesTestSupport::TemporaryFolder config;
    const ServicesTestSupport::ScopedEnvironmentVariable xdgConfig ("XDG_CONFIG_HOME", config.folder.getFullPathName().toStdString());

    std::atomic<bool> released { false }, deleted { false }, editorGone { false };

    // Lets the worker end once the editor is gone, or after a minute should closing the editor
    // itself wait for the worker (it must not): a bound no busy machine reaches, where a shorter
    // one could let the worker go before the check that it outlives the editor.
    std::thread releaser ([&]
    {
        for (int waited = 0; ! editorGone && waited < 60000; waited += 5)
            juce::Thread::sleep (5);
        juce::Thread::sleep (100);
        released = true;
    });

    auto processor = std::make_unique<PluginProcessor>();
    {
        // An editor's ad client hands its worker over and goes, as when a window closes.
        juce::SharedResourcePointer<WebWorkerReaper> editorsReaper;
        auto worker = std::make_unique<HeldWorker> (released, deleted);
        worker->startThread();
        editorsReaper->adopt (std::move (worker));
    }
    EXPECT_FALSE (deleted) << "closing the editor waited for its worker";
    editorGone = true;

    processor.reset();
    EXPECT_TRUE (deleted) << "a worker outlived the last processor";
    releaser.join();
}
} // namespace
