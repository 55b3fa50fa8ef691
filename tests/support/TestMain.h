#pragma once
// The test executables' entry point gives each run a trace folder of its own (see TestMain.cpp).

// Set in the environment of a test executable started by a test, it names the trace folder that
// run uses instead of a private one, so the starting test can read what the run traces.
inline constexpr char testTraceFolderVariable[] = "ORVANE_TEST_TRACE_DIR";
