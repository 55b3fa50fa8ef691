// The worker thread: jobs run away from the caller's thread, one after another in the order they
// came, and the thread goes only once all have run.
#include "platform/WorkerThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

TEST(WorkerThread, RunsJobsInOrderAwayFromTheCallerAndAllBeforeItGoes)
{
    auto worker = std::make_unique<TWorkerThread>();
    std::vector<int> ran;
    bool elsewhere = true;
    const auto caller = std::this_thread::get_id();
    for (int job = 1; job <= 3; ++job)
        worker->Post([&, job] {
            // A slow first job must not let the later ones pass it.
            if (job == 1)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            elsewhere = elsewhere && std::this_thread::get_id() != caller;
            ran.push_back(job);
        });
    worker->Post([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ran.push_back(4);
    });
    worker.reset();
    EXPECT_EQ(ran, (std::vector<int> {1, 2, 3, 4}));
    EXPECT_TRUE(elsewhere);
}
