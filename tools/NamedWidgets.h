#pragma once
// Widgets made with the object name that finds their texts in the language files and lets
// tests reach them.
#include <QLabel>
#include <QLatin1String>

template<typename T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A caption with its object name, given to the control it names.
inline QLabel *namedLabel(const char *name, const char *text, QWidget *buddy = nullptr)
{
    auto *label = named(new QLabel(QLatin1String(text)), name);
    label->setBuddy(buddy);
    return label;
}
