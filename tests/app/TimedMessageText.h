#pragma once
// What a timed message shows: the texts of its labels, empty while it shows nothing.
#include "controls/TimedMessage.h"

#include <QDialog>
#include <QLabel>

inline QString shownText(const TTimedMessage *message)
{
    QString text;
    if (const QDialog *shown = message ? message->dialog() : nullptr)
        for (const QLabel *label : shown->findChildren<QLabel *>())
            text += label->text();
    return text;
}
