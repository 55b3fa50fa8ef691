#pragma once
// A short looping picture of data travelling between the PC and a datalogger; which way the
// data goes is the clip: fromLogger (101) or toLogger (102).
#include <QTimer>
#include <QWidget>

class TTransferAnimation : public QWidget
{
    Q_OBJECT
public:
    enum Clip { fromLogger = 101, toLogger = 102 };

    explicit TTransferAnimation(QWidget *parent = nullptr);

    void setClip(Clip clip);
    Clip clip() const { return FClip; }
    void start();
    void stop();
    bool active() const { return frameTimer.isActive(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Clip FClip = fromLogger;
    int frame = 0;
    QTimer frameTimer;
};
