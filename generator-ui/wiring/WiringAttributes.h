#pragma once
// What the wiring texts and diagrams read off a sensor: the attributes that name its leads to
// other devices and its common connections, by their type tags.
#include "model/measurements/Attribute.h"
#include "model/measurements/Sensor.h"

constexpr int deviceLeadTag = 14;
constexpr int commonConnectionTag = 17;
constexpr int otherDeviceTag = 103;

// Each of the sensor's attributes of the type tag, in order.
template<class Visit> void forEachAttribute(const TSensor &sensor, int typeTag, Visit visit)
{
    for (int index = 0; index < sensor.Attributes.Count(); ++index) {
        TAttribute *attribute = sensor.Attributes.GetItem(index);
        if (attribute->TypeTag == typeTag)
            visit(*attribute);
    }
}
