/*
 * Merges the records of several files by time. Each input holds one current record; the loop
 * writes the earliest of them and advances only the input it came from, so records of one file
 * keep their order and are not sorted. Lines gather in memory and go to a TMergeOutput, whose
 * destructor puts the output file back on any exit before a successful commit().
 */
#include "client/datafile/TableMerge.h"
#include "client/datafile/MergeOutput.h"
#include "client/datafile/TableFileReader.h"
#include "messaging/core/Trace.h"

#include <QFileInfo>
#include <algorithm>
#include <memory>
#include <string>

namespace {

// Output is written in chunks of about this size.
constexpr size_t writeSize = 1 << 20;

struct TMergeSource
{
    // Index into m_inputs, not into the list of sources: when the second of three files is
    // missing, the sources have the inputs 0 and 2.
    size_t input = 0;
    std::unique_ptr<TTableFileReader> reader;
    bool active = false;
    bool badLineReported = false;
};

} // namespace

TTableMerge::TTableMerge(std::vector<TMergeInput> inputs, THandlers handlers)
    : m_inputs(std::move(inputs))
    , m_handlers(std::move(handlers))
{
}

bool TTableMerge::run(const QString &output, bool append, const std::atomic<bool> *cancel)
{
    try {
        return merge(output, append, cancel);
    } catch (const std::exception &e) {
        // Out of memory, or a handler that threw: the output is put back as it was on the way out.
        m_error = QString::fromLocal8Bit(e.what());
        return false;
    }
}

bool TTableMerge::merge(const QString &output, bool append, const std::atomic<bool> *cancel)
{
    std::vector<TMergeSource> sources;
    qint64 totalBytes = 0;
    for (size_t i = 0; i < m_inputs.size(); ++i) {
        const TMergeInput &input = m_inputs[i];
        if (!QFileInfo::exists(input.fileName)) {
            trace(QStringLiteral("TableFileToArrayFile: %1 does not exist and takes no part")
                      .arg(input.fileName));
            continue;
        }
        TMergeSource source {i, std::make_unique<TTableFileReader>(input.fileName, input.options)};
        // Unlike a missing file, one that exists but cannot be opened fails the whole merge,
        // before the output is touched.
        if (!source.reader->open()) {
            m_error = source.reader->errorString() + QStringLiteral(": Error reading ")
                + input.fileName;
            return false;
        }
        totalBytes += source.reader->size();
        sources.push_back(std::move(source));
    }

    // Reads a source's next record, passing over the lines that are no record; a source without
    // one is done. Such a line is told once per file, lest a file of many bury the user in
    // messages, and each is traced.
    const auto advance = [this](TMergeSource &source) {
        using TRead = TTableFileReader::TRead;
        for (;;) {
            const TRead read = source.reader->readRecord();
            if (read == TRead::Record || read == TRead::End) {
                source.active = read == TRead::Record;
                return;
            }
            const QString text = source.reader->errorString() + QStringLiteral(": Error reading ")
                + m_inputs[source.input].fileName;
            trace(QStringLiteral("TableFileToArrayFile: ") + text);
            // A read error is reported even after a bad line was: two bad lines and then a read
            // error make two handler calls and three traces. The error ends this source only, and
            // the others go on.
            if (m_handlers.badLine && (read == TRead::Error || !source.badLineReported))
                m_handlers.badLine(source.input, text);
            if (read == TRead::Error) {
                source.active = false;
                return;
            }
            source.badLineReported = true;
        }
    };
    // Each source needs a current record before the first comparison. If none has one, the main
    // loop ends at once and the commit adds no lines.
    for (TMergeSource &source : sources)
        advance(source);

    TMergeOutput out(output);
    if (!out.open(append)) {
        m_error = out.errorString() + QStringLiteral(": Error opening ") + output;
        return false;
    }
    const auto writeFailed = [&] {
        m_error = out.errorString() + QStringLiteral(": Error writing ") + output;
        return false;
    };

    std::string lines;
    // The spare room is for the line that takes the text past writeSize, since the size is checked
    // after a line is added.
    lines.reserve(writeSize + 4096);
    float reported = 0;
    for (;;) {
        TMergeSource *earliest = nullptr;
        for (TMergeSource &source : sources) {
            // The strict comparison gives equal time stamps to the file listed first. With A at
            // 10:00 and 10:10 and B at 10:00 and 10:05, the order is A, B, B, A.
            if (source.active && (!earliest || source.reader->stamp() < earliest->reader->stamp()))
                earliest = &source;
        }
        if (!earliest)
            break;
        // Looked at once per record while records remain, so a cancel that comes after the last
        // one no longer stops the commit.
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            m_error = QStringLiteral("Merge cancelled");
            return false;
        }
        // Must come before advance(), which overwrites the buffer that the record's values point
        // into.
        earliest->reader->writeRecord(lines);
        if (lines.size() >= writeSize) {
            if (!out.write(lines.data(), qint64(lines.size())))
                return writeFailed();
            lines.clear();
        }
        advance(*earliest);

        if (!m_handlers.progress || totalBytes == 0)
            continue;
        qint64 done = 0;
        for (const TMergeSource &source : sources) {
            const qint64 size = source.reader->size();
            // A finished source counts in full, even one ended by a read error, so the share still
            // reaches 1. The limit to size covers a file that has grown since it was opened.
            done += source.active ? std::min(source.reader->consumed(), size) : size;
        }
        const float fraction = std::min(1.0f, float(double(done) / double(totalBytes)));
        // Steps below a thousandth are held back to spare the handler. The second condition lets
        // the final 1 through after, say, 0.9995, and only once.
        if (fraction - reported >= 0.001f || (fraction == 1.0f && reported < 1.0f)) {
            reported = fraction;
            m_handlers.progress(fraction);
        }
    }
    // Writes what is left below the chunk size. The commit is tried only if that succeeds, and its
    // failure is reported as a write error too.
    if (!out.write(lines.data(), qint64(lines.size())) || !out.commit())
        return writeFailed();
    return true;
}
