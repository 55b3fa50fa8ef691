#pragma once
// Whether a file can go to a station whole: the server takes no file larger than its limit, and
// a send must be refused before it changes anything on the station.
#include <QString>

namespace SendLimit {

// Empty when a file of the size fits; otherwise why it cannot be sent, with the limit as the
// user's locale writes sizes.
QString refusal(qint64 size);

} // namespace SendLimit
