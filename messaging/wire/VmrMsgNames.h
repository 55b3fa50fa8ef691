#pragma once
// Names of the protocol's message types, as the traffic trace prints them.
#include <QString>

constexpr int messageNameWidth = 60;

// The name of a message type blank-padded to 60 characters; "Unknown message" (padded) when the
// type has no name.
QString GetMessageText(qint32 type);
int messageNameCount();
