#pragma once
// Pages 4 and 5 of the generator's main window: the wiring diagram and the wiring text of one
// device at a time, the datalogger or an attached device, chosen on the tabs above the picture.
#include <QWidget>

class QPushButton;
class QScrollArea;
class QTabBar;
class TDevice;
class TMain;
class TWiringImage;

class TFormWiring : public QWidget
{
    Q_OBJECT
public:
    explicit TFormWiring(TMain &main, QWidget *parent = nullptr);

    // Shows and draws the view of the main window's current page.
    void ShowPage();
    void RebuildTabs();
    TDevice *CurrentDevice() const;
    // The sensors page's current device leads: its tab becomes current here, without drawing.
    void ShowDevice(const TDevice *device);
    void Redraw();
    // Prints the page's view of the current device after the printer dialog.
    void Print();

    QPushButton *BtnPrint;
    QTabBar *tcWiring;
    QScrollArea *ScrollBox;
    TWiringImage *WiringImage;

private:
    TMain &m_main;
};
