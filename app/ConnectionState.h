#pragma once
// The states of the main window's one connection to a datalogger. The numbers travel: they go
// into the environment of the programs the window starts and into the connection-state message
// to the display programs.
#include <QtGlobal>

enum TConnectionState : quint32 {
    csDisconnected = 0,
    csConnecting = 1,
    csConnected = 2,
    // Connecting again from the connected (or reconnecting) state.
    csReconnecting = 3,
};

// What the main window tells its observers.
enum TMainWindowMessage : int {
    mwLoggerChanged = 1, // data: the new datalogger's name
    mwPageShown = 2, // data: the page index
    mwConnectionState = 3, // data: the new TConnectionState
};
