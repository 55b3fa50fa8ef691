#pragma once
// The message types of data-broker sessions; the statistics broker speaks the same messages.
#include <QtGlobal>

namespace commserver::DataBrokerMessages {

enum : quint32 {
    TableDefinitionsEnumerateCmd = 400,
    TableDefinitionsEnumerateNot = 401,
    DataAdviseStartCmd = 405,
    DataAdviseStartAck = 406,
    DataAdviseNot = 407,
    DataAdviseContinueStopCmd = 408,
    ExtendedTableDefinitionGetCmd = 430,
    ExtendedTableDefinitionGetAck = 431,
};

} // namespace commserver::DataBrokerMessages
