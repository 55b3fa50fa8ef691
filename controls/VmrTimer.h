#pragma once
// A repeating timer without a timer of its own: each period is one pending event of the
// process-wide one-shot service, scheduled again after each firing, so a slow handler delays
// the next period instead of piling events up.
#include <QObject>

class TVmrTimer : public QObject
{
    Q_OBJECT
public:
    explicit TVmrTimer(QObject *owner = nullptr);
    ~TVmrTimer() override;

    bool Enabled() const { return FEnabled; }
    // Enabling (again) starts a full period from now.
    void SetEnabled(bool enabled);
    quint32 Interval() const { return FInterval; }
    // While enabled, the period restarts from the moment of the change. An interval of 0 runs
    // no period at all.
    void SetInterval(quint32 msec);

    // What the one-shot service calls.
    void DoTimer();

signals:
    void OnTimer(TVmrTimer *sender);

private:
    void restart();

    quint32 FInterval = 0;
    bool FEnabled = false;
};
