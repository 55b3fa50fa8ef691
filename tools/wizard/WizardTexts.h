#pragma once
// The wizard's texts, looked up in its window's group, and the parts its pages are made of.
#include "controls/StringLoader.h"
#include "tools/NamedWidgets.h"

#include <QLabel>
#include <QVBoxLayout>

inline QString wizText(const char *key, const char *defaultText)
{
    return getStr(
        QLatin1String(key), QStringLiteral("ZephWizardForm"), QString::fromUtf8(defaultText));
}

// A page: its widgets from the top down.
inline QWidget *wizardPage(const char *name, const QList<QWidget *> &widgets)
{
    auto *sheet = named(new QWidget, name);
    auto *layout = new QVBoxLayout(sheet);
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    layout->addStretch();
    return sheet;
}

inline QLabel *wrappedLabel(const char *name, const QString &text)
{
    auto *label = named(new QLabel(text), name);
    label->setWordWrap(true);
    return label;
}
