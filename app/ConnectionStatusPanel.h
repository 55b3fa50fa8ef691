#pragma once
// The main window's status bar: one panel whose right end holds a box that shows the connection
// state in its colour (yellow while connecting, green with the connected time once connected).
#include "app/ConnectionState.h"

#include <QWidget>

class TConnectionStatusPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int BoxWidth = 180;

    explicit TConnectionStatusPanel(QWidget *parent = nullptr);

    void setState(TConnectionState state, const QString &text);
    TConnectionState state() const { return FState; }
    QString text() const { return FText; }
    // The fill of the state box.
    QColor boxColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TConnectionState FState = csDisconnected;
    QString FText;
};
