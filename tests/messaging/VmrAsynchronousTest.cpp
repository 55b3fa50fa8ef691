/*
 * Checks the queue that hands objects to receivers, and frees objects, later from the event loop.
 * Sending only queues a delivery; the test thread then runs events and looks at what the recorder
 * got or which tracked objects have been destroyed. Further tests cover deliveries queued during a
 * delivery, receivers that die with deliveries waiting, and freeing inside a modal dialog's own
 * loop.
 */
#include "messaging/core/VmrAsynchronous.h"
#include "messaging/core/VmrException.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Writes its id to the shared list when destroyed, so the list shows the order of freeing. With a
// null list it is merely something to deliver.
class TTracked : public TVmrObject
{
public:
    TTracked(int id, std::vector<int> *freed)
        : id(id)
        , m_freed(freed)
    {
    }
    ~TTracked() override
    {
        if (m_freed)
            m_freed->push_back(id);
    }
    const int id;

private:
    std::vector<int> *m_freed;
};

class TRecorder : public TVmrObject, public iVmrReceiver
{
public:
    // A receiver has to cancel its waiting deliveries before it dies, or the queue would call a
    // destroyed object.
    ~TRecorder() override { FlushVmrAsynchronousMessagesFor(this); }
    void receive(TVmrObject *obj) override
    {
        received.push_back(obj);
        if (onReceive)
            onReceive(obj);
    }
    std::vector<TVmrObject *> received;
    std::function<void(TVmrObject *)> onReceive;
};

// Counts the dispatcher's wake-ups: custom events sent to a plain QObject.
class TWakeUpCounter : public QObject
{
public:
    TWakeUpCounter() { qApp->installEventFilter(this); }
    bool eventFilter(QObject *target, QEvent *event) override
    {
        // Compares the exact class, so custom events sent to objects of classes derived from
        // QObject with their own meta-object are not counted.
        if (event->type() >= QEvent::User && event->type() <= QEvent::MaxUser
            && target->metaObject() == &QObject::staticMetaObject)
            ++wakeUps;
        return false;
    }
    int wakeUps = 0;
};

void processUntil(const std::function<bool()> &done)
{
    // Gives up after 5 seconds without reporting it; the caller's own checks have to fail then.
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void processPending()
{
    // Several passes, so that events posted while handling others get their turn too.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

TEST(VmrAsynchronous, DeliversLaterInArrivalOrderAndFromAnyThread)
{
    TRecorder recorder;
    TTracked a(1, nullptr), b(2, nullptr), c(3, nullptr);
    SendVMRAsynchronousMessage(&recorder, &a);
    // Joined before the next send, which fixes the order: b is queued after a and before c.
    std::thread([&] { SendVMRAsynchronousMessage(&recorder, &b); }).join();
    SendVMRAsynchronousMessage(&recorder, &c);
    EXPECT_TRUE(recorder.received.empty());
    processPending();
    EXPECT_EQ(recorder.received, (std::vector<TVmrObject *> {&a, &b, &c}));
}

TEST(VmrAsynchronous, SeveralQueuedDeliveriesShareOneWakeUp)
{
    TRecorder recorder;
    TTracked a(1, nullptr), b(2, nullptr), c(3, nullptr);
    TWakeUpCounter counter;
    for (TTracked *obj : {&a, &b, &c})
        SendVMRAsynchronousMessage(&recorder, obj);
    processPending();
    EXPECT_EQ(recorder.received.size(), 3u);
    EXPECT_EQ(counter.wakeUps, 1);
}

TEST(VmrAsynchronous, DeliveryQueuedFromReceiveRunsInTheNextPass)
{
    TRecorder recorder;
    TTracked first(1, nullptr), second(2, nullptr);
    bool secondArrivedInFirstPass = false;
    recorder.onReceive = [&](TVmrObject *obj) {
        if (obj == &first) {
            SendVMRAsynchronousMessage(&recorder, &second);
            // Runs posted events inside the delivery, so a wake-up posted for the second object
            // would come right here. It must still not be delivered until the current pass is
            // over.
            QCoreApplication::sendPostedEvents();
            secondArrivedInFirstPass = recorder.received.size() > 1;
        }
    };
    SendVMRAsynchronousMessage(&recorder, &first);
    processUntil([&] { return recorder.received.size() == 2; });
    EXPECT_FALSE(secondArrivedInFirstPass);
    EXPECT_EQ(recorder.received, (std::vector<TVmrObject *> {&first, &second}));
}

TEST(VmrAsynchronous, FlushCancelsDeliveriesToADestroyedReceiver)
{
    TRecorder survivor;
    TTracked a(1, nullptr), b(2, nullptr);
    auto *doomed = new TRecorder;
    // The same object is queued for both receivers, so the flush has to go by receiver and not by
    // object.
    SendVMRAsynchronousMessage(doomed, &a);
    SendVMRAsynchronousMessage(&survivor, &a);
    SendVMRAsynchronousMessage(doomed, &b);
    delete doomed;
    processPending();
    EXPECT_EQ(survivor.received, std::vector<TVmrObject *> {&a});
}

TEST(VmrAsynchronous, FlushOfANonReceiverRaises)
{
    TTracked notAReceiver(1, nullptr);
    try {
        FlushVmrAsynchronousMessagesFor(&notAReceiver);
        FAIL() << "no exception";
    } catch (const EVmrException &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Flush destination is not a receiver")));
    }
}

TEST(VmrAsynchronous, FreesAfterTheCurrentEventInQueueOrder)
{
    std::vector<int> freed;
    // Runs inside a timer event, so both objects must outlive the very event that asked for them
    // to be freed.
    QTimer::singleShot(0, [&] {
        AsynchronousFree(new TTracked(1, &freed));
        AsynchronousFree(new TTracked(2, &freed));
        EXPECT_TRUE(freed.empty());
    });
    processUntil([&] { return freed.size() == 2; });
    EXPECT_EQ(freed, (std::vector<int> {1, 2}));
}

TEST(VmrAsynchronous, FreesWhileAModalDialogRunsItsOwnLoop)
{
    std::vector<int> freed;
    bool freedInsideDialog = false;
    QDialog dialog;
    // The timer fires only once dialog.exec() runs events, so the object is queued and freed
    // within the dialog's nested loop.
    QTimer::singleShot(0, &dialog, [&] { AsynchronousFree(new TTracked(1, &freed)); });
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, &dialog, [&] {
        freedInsideDialog = !freed.empty();
        if (freedInsideDialog)
            dialog.accept();
    });
    closer.start(1);
    // Ends the dialog after 5 seconds if nothing is freed, so that the test fails instead of
    // hanging.
    QTimer::singleShot(5000, &dialog, &QDialog::reject);
    dialog.exec();
    EXPECT_TRUE(freedInsideDialog);
}
