#pragma once
// Delivery of objects to receivers later, on the user-interface thread, and freeing of objects
// after the current event has been handled.
//
// The dispatcher is one process-wide instance, created on first use and kept for the whole run.
// It wakes itself with an event of its own posted to a QObject that lives on the application's
// main thread, so deliveries also run inside nested event loops (QDialog::exec, QMessageBox),
// where deleteLater would wait. A QCoreApplication must exist before the first call.
//
// Receivers that are freed must cancel their pending deliveries first, with
// FlushVmrAsynchronousMessagesFor(this) in their destructor.
#include "messaging/core/VmrObject.h"

class iVmrReceiver
{
public:
    virtual void receive(TVmrObject *obj) = 0;

protected:
    ~iVmrReceiver() = default;
};

// Queues obj for receiver->receive(obj) on the user-interface thread. Callable from any thread.
// Deliveries run in arrival order; one queued while a delivery pass runs waits for the next pass.
void SendVMRAsynchronousMessage(iVmrReceiver *receiver, TVmrObject *obj);

// Cancels every queued delivery to destination; the objects of those deliveries are not freed.
// Raises EVmrException "Flush destination is not a receiver" when destination does not implement
// iVmrReceiver. User-interface thread only.
void FlushVmrAsynchronousMessagesFor(TVmrObject *destination);

// Frees obj on the user-interface thread after the current event has been handled.
void AsynchronousFree(TVmrObject *obj);
