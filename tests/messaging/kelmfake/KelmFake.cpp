// Records every call the host makes, so tests can check the start order and its arguments.
// Tests reach the record through kelm_fake_* functions on the same loaded library.
#include <cstdio>
#include <cstring>
#include <string>

namespace {
// Calls in order, each ended by a semicolon, with a non-empty argument in brackets, such as
// "port(6789);map;".
std::string calls;
int failing = -1; // index of the settings step that reports failure, -1 for none
// Counts the recorded calls since the last reset, whether or not they are settings.
int step = 0;
bool started = false;
std::string appDirectory = "fake-app-dir";

// Returns 0 for the call whose index equals the failing step and 1 otherwise. With failing at 2,
// the third recorded call reports failure but is still logged.
int record(const char *name, const std::string &argument = std::string())
{
    calls += name;
    if (!argument.empty())
        calls += "(" + argument + ")";
    calls += ";";
    return step++ == failing ? 0 : 1;
}
} // namespace

// C linkage keeps the plain names, so that they can be looked up in the loaded library.
#define KELM extern "C" __attribute__((visibility("default")))

KELM const char *kelm_fake_calls()
{
    // The pointer is good only until the next recorded call or reset, so copy the text first.
    return calls.c_str();
}
KELM void kelm_fake_reset(int failingStep)
{
    // The application directory is not reset and carries over from one test to the next.
    calls.clear();
    failing = failingStep;
    step = 0;
    started = false;
}

KELM int kelm_set_working_directory(const char *d)
{
    return record("working", d);
}
KELM int kelm_set_app_directory(const char *d)
{
    appDirectory = d;
    return record("app", d);
}
KELM int kelm_set_should_enforce_security(int f)
{
    return record("security", std::to_string(f));
}
KELM int kelm_set_should_support_ip(int f)
{
    return record("ip", std::to_string(f));
}
KELM int kelm_set_ip_port(unsigned p)
{
    return record("port", std::to_string(p));
}
KELM int kelm_use_default_creation_map()
{
    return record("map");
}
KELM int kelm_set_log_file_directory(const char *d)
{
    return record("log", d);
}
KELM int kelm_set_ip_bind_address(const char *a)
{
    return record("bind", a);
}
KELM int kelm_start_server_without_automation()
{
    started = true;
    // The result is dropped, so a start succeeds even at the failing step, though it uses up an
    // index.
    record("start");
    return 1;
}
KELM int kelm_enable_automation()
{
    // The comma discards the result of the recording; this call reports success whatever step is
    // set to fail.
    return record("enable"), 1;
}
KELM int kelm_stop_server()
{
    started = false;
    return record("stop"), 1;
}
KELM int kelm_server_is_started()
{
    return started ? 1 : 0;
}
KELM const char *kelm_get_version()
{
    return "9.8.7.6";
}
KELM const char *kelm_get_build_date()
{
    return "2026-12-01";
}
KELM const char *kelm_get_start_server_error(char *buffer, int size)
{
    // The blanks around the text are part of what the host receives.
    std::snprintf(buffer, size, "  port in use  ");
    return buffer;
}
KELM const char *kelm_get_app_directory()
{
    return appDirectory.c_str();
}
KELM int kelm_start_server()
{
    return 0;
}
KELM const char *kelm_get_ip_bind_address(char *buffer, int size)
{
    std::snprintf(buffer, size, "127.0.0.1");
    return buffer;
}
KELM unsigned kelm_start_connection(void (*)())
{
    return 0;
}
KELM int kelm_messaging_call_forward(unsigned, unsigned, unsigned, void *)
{
    return 0;
}
KELM int kelm_register_stop_hook(void (*)())
{
    return 0;
}
#ifndef KELM_FAKE_PARTIAL
// Building with KELM_FAKE_PARTIAL leaves this symbol out, giving a library that lacks one of the
// functions.
KELM int kelm_register_start_hook(void (*)())
{
    return 0;
}
#endif
KELM int kelm_set_ql1_compiler_directory(const char *)
{
    return 0;
}
KELM int kelm_set_tessaro_plus_mode(int)
{
    return 0;
}
