/*
 * Checks which baud rates a picker offers for a device type and which one it selects when the
 * wanted rate is not among them. A device type leads to a bit mask, the mask fills the list, and
 * the selection is then fitted to that list.
 */
#include "controls/VmrBaudRatePicker.h"

#include <gtest/gtest.h>

namespace {

QStringList items(const QComboBox &box)
{
    QStringList result;
    for (int i = 0; i < box.count(); ++i)
        result << box.itemText(i);
    return result;
}

} // namespace

TEST(VmrBaudRatePicker, DeviceTypesOfferTheirRates)
{
    struct Case
    {
        int deviceType;
        // Each bit admits one rate: 19 is 16 + 2 + 1 and offers 300, 1200 and 9600, while 18 lacks
        // the 1 and so drops 300. 511 has nine bits set and offers nine rates.
        TBaudRateSet mask;
    };
    const Case cases[] = {{7, 498}, {8, 498}, {23, 498}, {44, 498}, {52, 498}, {53, 498}, {54, 498},
        {13, 19}, {16, 19}, {49, 19}, {14, 499}, {15, 499}, {20, 115}, {46, 115}, {47, 115},
        {21, 114}, {42, 114}, {36, 510}, {43, 80}, {3, 19}, {6, 18}, {11, 511}, {0, 511}, {57, 511},
        {-1, 511}};
    for (const Case &c : cases)
        EXPECT_EQ(TVmrBaudRatePicker::getDeviceBaudMask(c.deviceType), c.mask) << c.deviceType;

    TVmrBaudRatePicker picker;
    picker.SetDeviceBaudMask(3);
    EXPECT_EQ(items(picker), QStringList({"300", "1200", "9600"}));
    picker.SetDeviceBaudMask(6);
    EXPECT_EQ(items(picker), QStringList({"1200", "9600"}));
    picker.SetDeviceBaudMask(11);
    EXPECT_EQ(items(picker).size(), 9);
}

TEST(VmrBaudRatePicker, RatesOutsideTheMaskSelectTheHighestAllowed)
{
    TVmrBaudRatePicker picker;
    EXPECT_EQ(picker.GetBaudRate(), 115200);
    struct Case
    {
        TBaudRateSet mask;
        int set;
        int selected;
    };
    // A rate that is unknown or masked out gives way to the highest one allowed, as 19200 does to
    // 9600 under 19. Bits beyond the nine rates have no effect, and an empty mask gives 0.
    const Case cases[] = {{511, 4800, 4800}, {511, 0, 115200}, {511, 4801, 115200},
        {19, 9600, 9600}, {19, 19200, 9600}, {19, 300, 300}, {0, 9600, 0}, {0xFFFF, 57600, 57600}};
    for (const Case &c : cases) {
        picker.SetBaudMask(c.mask);
        picker.SetBaudRate(c.set);
        EXPECT_EQ(picker.GetBaudRate(), c.selected) << c.mask << " " << c.set;
    }
    picker.SetBaudMask(511);
    picker.SetBaudRate(19200);
    // Narrowing the mask moves an existing selection as well.
    picker.SetBaudMask(19);
    EXPECT_EQ(picker.GetBaudRate(), 9600);
    EXPECT_EQ(picker.BaudMask(), 19);
    picker.SetBaudMask(0);
    EXPECT_EQ(picker.count(), 0);
    EXPECT_EQ(picker.GetBaudRate(), 0);
}
