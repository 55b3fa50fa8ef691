/*
 * Offers the baud rates that a bit mask permits. A new mask rebuilds the list and then selects a
 * rate again through SetBaudRate. The selected rate is not stored apart from the list; it is read
 * back from the current item's text.
 */
#include "controls/VmrBaudRatePicker.h"

#include "messaging/wire/TessaroDevice.h"

#include <array>

namespace {

// The position is both the TBaudRate ordinal and the mask's bit number. Ascending order also makes
// the last list item the highest rate.
constexpr std::array<int, brNull> kRates
    = {300, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

TBaudRate rateOrdinal(int rate)
{
    for (int i = 0; i < brNull; ++i) {
        if (kRates[i] == rate)
            return TBaudRate(i);
    }
    return brNull;
}

} // namespace

TVmrBaudRatePicker::TVmrBaudRatePicker(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(false);
    connect(this, &QComboBox::activated, this, [this] {
        if (OnChange)
            OnChange(this);
    });
    SetBaudMask(AllRates);
}

void TVmrBaudRatePicker::SetBaudMask(TBaudRateSet mask)
{
    FBaudMask = mask & AllRates;
    // Must be read before clear(), which loses the selection.
    const int rate = GetBaudRate();
    clear();
    for (int i = 0; i < brNull; ++i) {
        if (FBaudMask & (1u << i))
            addItem(QString::number(kRates[i]));
    }
    SetBaudRate(rate);
}

void TVmrBaudRatePicker::SetDeviceBaudMask(int deviceType)
{
    SetBaudMask(getDeviceBaudMask(deviceType));
}

TBaudRateSet TVmrBaudRatePicker::getDeviceBaudMask(int deviceType)
{
    switch (deviceType) {
    case ldiQL95:
    case ldiQL85:
    case ldiIPComPort:
    case ldiQL60:
    case ldiQL80:
    case ldiQL95X:
    case ldiQL40:
        // 498 = 2 + 16 + 32 + 64 + 128 + 256, bits 1 and 4 to 8: 1200 and 9600 up to 115200.
        return 498;
    case ldiRW2:
    case ldiRW2T:
    case ldiRW2TZV:
        return 19;
    case ldiMX4:
    case ldiGeneric:
        return 499;
    case ldiQL9X:
    case ldiRW7:
    case ldiRW7Remote:
        return 115;
    case ldiQL9XT:
    case ldiQL9XZV:
        return 114;
    case ldiZorvikPort:
        return 510;
    case ldiQL1:
        return 80;
    default:
        break;
    }
    const auto id = TTessaroDevice::IntToDevType(deviceType);
    if (TTessaroDevice::IsALogger(id))
        return TTessaroDevice::IsTableBased(id) ? 18 : 19;
    return AllRates;
}

int TVmrBaudRatePicker::GetBaudRate() const
{
    return currentIndex() < 0 ? 0 : currentText().toInt();
}

void TVmrBaudRatePicker::SetBaudRate(int rate)
{
    const TBaudRate ordinal = rateOrdinal(rate);
    // brNull has no rate, so it is ruled out before the shift. With an empty list, count() - 1 is
    // -1, which selects nothing.
    if (ordinal != brNull && (FBaudMask & (1u << ordinal)))
        setCurrentIndex(findText(QString::number(rate)));
    else
        setCurrentIndex(count() - 1);
}
