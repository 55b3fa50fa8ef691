#pragma once
// The tool button that stands for one datalogger in a row of them. The buttons of a row act as
// radio buttons (one is always down), and a second click within the double-click time is told
// apart as a double click, which a plain tool button does not report. A caption wider than the
// button goes on a second line after its last '_', '-' or blank that lets the first line fit, and
// what still does not fit is cut with an ellipsis; text() keeps it whole.
#include <QToolButton>

class TVmrTimer;

class TLgrBtn : public QToolButton
{
    Q_OBJECT
public:
    explicit TLgrBtn(QWidget *parent = nullptr);

    // The datalogger's device type.
    int Lgrtype() const { return FLgrtype; }
    void SetLgrtype(int type) { FLgrtype = type; }
    // The datalogger's device id in the network map; 0 when the map did not name one.
    quint32 deviceId() const { return FDeviceId; }
    void setDeviceId(quint32 id) { FDeviceId = id; }
    // The caption as the button shows it, its lines separated by '\n'.
    QString shownCaption() const;

protected:
    void paintEvent(QPaintEvent *event) override;

signals:
    // Every click, the second of a double click too; a double click follows its second click.
    void OnClick(TLgrBtn *sender);
    void OnDblClick(TLgrBtn *sender);

private:
    void Click();
    void dblClickTimerTimer();

    TVmrTimer *dblClickTimer;
    int FLgrtype = 0;
    quint32 FDeviceId = 0;
};
