#pragma once
// A drop-down list of the serial baud rates that a link may use; the allowed set comes directly
// or from the device type of the network map.
#include <QComboBox>

#include <functional>

enum TBaudRate {
    br300,
    br1200,
    br2400,
    br4800,
    br9600,
    br19200,
    br38400,
    br57600,
    br115200,
    brNull
};
// Bit n stands for the rate of ordinal n.
using TBaudRateSet = quint16;

class TVmrBaudRatePicker : public QComboBox
{
    Q_OBJECT

public:
    static constexpr TBaudRateSet AllRates = 511;

    explicit TVmrBaudRatePicker(QWidget *parent = nullptr);

    TBaudRateSet BaudMask() const { return FBaudMask; }
    // Rebuilds the list and keeps the selected rate, or the highest allowed one.
    void SetBaudMask(TBaudRateSet mask);
    void SetDeviceBaudMask(int deviceType);
    static TBaudRateSet getDeviceBaudMask(int deviceType);

    // 0 when nothing is selected.
    int GetBaudRate() const;
    // A rate the mask does not allow selects the highest allowed rate.
    void SetBaudRate(int rate);

    // The user's choices only.
    std::function<void(QObject *sender)> OnChange;

private:
    TBaudRateSet FBaudMask = AllRates;
};
