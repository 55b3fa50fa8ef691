// Binds a trace channel and prints each text written to it on a line of its own, until
// interrupted; the channel's socket is removed on the way out.
#include "platform/TraceSink.h"

#include <csignal>
#include <cstdio>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    stopRequested = 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Usage: %s <channel>\n", argv[0]);
        return 2;
    }
    TTraceReader reader(QString::fromLocal8Bit(argv[1]));
    if (!reader.isBound()) {
        std::fprintf(stderr, "%s\n", qPrintable(reader.errorString()));
        return 1;
    }
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    while (!stopRequested) {
        if (const auto text = reader.receive(200)) {
            std::fwrite(text->constData(), 1, text->size(), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
        }
    }
    return 0;
}
