#pragma once
// Waits in tests, with the event loop running so that timers, queued signals and deferred deletes
// go on meanwhile. waitFor's result is a GoogleTest assertion result: use it as
// ASSERT_TRUE(waitFor(...)) or EXPECT_TRUE(waitFor(...)), and a condition that never comes true
// fails the test, saying how long it waited.
#include <gtest/gtest.h>

#include <functional>

// Runs the event loop until condition() is true or timeoutMs has passed. The condition is checked
// after every batch of events and at least every few milliseconds, so it may also watch what other
// threads change.
testing::AssertionResult waitFor(const std::function<bool()> &condition, int timeoutMs = 5000);

// The same wait for callers outside GoogleTest (the benchmarks): true when the condition came true
// within timeoutMs. Between batches of events the thread sleeps, and the condition is looked at
// after each batch, so a wait ends with the event that made it true.
bool runEventsUntil(const std::function<bool()> &condition, int timeoutMs);

// Runs the event loop for the given time, for checks that something does not happen meanwhile.
void runEventsFor(int ms);
