/*
 * Keeps a terminal's used share equal to the sum of its recorded uses.
 */
#include "model/devices/Connector.h"

namespace {

constexpr double tolerance = 1e-6;

} // namespace

double TConnector::FreeShare() const
{
    return Consumed >= 1 - tolerance ? 0 : 1 - Consumed;
}

bool TConnector::Fits(double freeShare, double share)
{
    // A free share of 0.3333333 still takes a third, being short by less than the tolerance.
    return freeShare - share >= -tolerance;
}

void TConnector::AddUse(const TConnectorAttribute &use)
{
    ConnectorAttributes.append(use);
    Consumed += use.Share;
}

void TConnector::RemoveUses(int sensorId)
{
    ConnectorAttributes.removeIf(
        [sensorId](const TConnectorAttribute &use) { return use.SensorID == sensorId; });
    // Summing afresh instead of subtracting keeps rounding errors from building up.
    Consumed = 0;
    for (const TConnectorAttribute &use : ConnectorAttributes)
        Consumed += use.Share;
    if (ConnectorAttributes.isEmpty()) {
        Consumed = 0;
        NameSpace.clear();
    }
}
