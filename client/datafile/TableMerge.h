#pragma once
// One merge of table-format data files into array-format lines, in time order: on equal time
// stamps the file earlier in the list goes first. Plain file work that runs on whatever thread
// calls it; nothing it does throws.
//
// A file that does not exist takes no part (traced). A file that cannot be opened or whose header
// cannot be read ends the merge before the output is touched. A line that is no record (a time
// stamp in it cannot be read) costs that line only: the records around it are merged in their
// time order, and the line is reported (the first of each file) and traced. A file that cannot be
// read on ends its part there, reported; the other files go on. Any failure after that leaves the
// output file as it was before the merge.
#include "messaging/proxies/CustomCSVOptions.h"

#include <QString>
#include <atomic>
#include <functional>
#include <vector>

struct TMergeInput
{
    QString fileName;
    TCustomCSVOptions options;
};

class TTableMerge
{
public:
    struct THandlers
    {
        // The share of the input bytes read, 0 to 1, each time it has grown by a thousandth and
        // when it reaches 1.
        std::function<void(float fraction)> progress;
        // The input at that index has a line that is no record (its first such line only), or
        // cannot be read on; the text says why and names the file.
        std::function<void(size_t input, const QString &text)> badLine;
    };

    TTableMerge(std::vector<TMergeInput> inputs, THandlers handlers);

    // Writes the merged lines to the output file, appended or replacing it; true when the
    // output holds them all, else false with errorString() set. A set cancel flag fails the merge.
    bool run(const QString &output, bool append, const std::atomic<bool> *cancel = nullptr);
    QString errorString() const { return m_error; }

private:
    bool merge(const QString &output, bool append, const std::atomic<bool> *cancel);

    std::vector<TMergeInput> m_inputs;
    THandlers m_handlers;
    QString m_error;
};
