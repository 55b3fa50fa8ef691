/*
 * Receives the messages of one device and passes them to the TDeviceSettings that owns the proxy,
 * either through a method that gets the proxy itself, so the owner knows which device is meant, or
 * by raising the owner's event with the device's name. Every handler uses myOwner unchecked, so
 * the owner must be valid whenever a message arrives.
 */
#include "client/settings/DeviceProxy.h"

#include "client/settings/DeviceSettings.h"
#include "messaging/wire/VmrMsg.h"

TDeviceProxy::TDeviceProxy(TDeviceSettings *owner, TVmrTessaroProxy *server, const QString &name,
    TDeviceTypeId type, quint32 id, qint32 level)
    : TVmrTessaroDeviceProxy(server, name, type)
    , myOwner(owner)
    , FName(name)
    , ID(id)
    , Level(level)
{
}

void TDeviceProxy::SettingsEnumerateNotification(quint32, TVmrMsg *msg)
{
    myOwner->settingsNotification(*this, msg, false);
}

void TDeviceProxy::SettingsEnumerateOverrideNotification(quint32, TVmrMsg *msg)
{
    // The flag true marks override settings; ordinary ones take the same path with false.
    myOwner->settingsNotification(*this, msg, true);
}

void TDeviceProxy::SettingsEnumerateOverrideStopNotification(quint32)
{
    myOwner->overrideStopped(*this);
}

void TDeviceProxy::SettingsEnumerateStoppedNotification(quint32, quint32 outcome)
{
    myOwner->enumerationStopped(*this, outcome);
}

void TDeviceProxy::SetSettingsAck(quint32, TVmrMsg *msg)
{
    myOwner->settingsAck(*this, msg, false);
}

void TDeviceProxy::OverrideSettingsStartAck(quint32, quint32, TVmrMsg *msg)
{
    myOwner->settingsAck(*this, msg, true);
}

void TDeviceProxy::DeviceAnnounceAccessLevel(quint32 level)
{
    // Stored first, so a handler of the event already finds the new level in the proxy.
    FAccessLevel = level;
    myOwner->OnDeviceAccessLevel(myOwner, FName, level);
}

void TDeviceProxy::IdentifyLoggerProtocolStatusNotification(quint32, quint32 status)
{
    myOwner->OnIdentifyProtocolStatus(myOwner, FName, status);
}

void TDeviceProxy::IdentifyLoggerProtocolStoppedNotification(quint32, quint32 outcome, TVmrMsg *msg)
{
    myOwner->identifyStopped(*this, outcome, msg);
}

void TDeviceProxy::VmrMsgWasNotHandled(TVmrMsg *msg)
{
    // Moves to the end so that no unread bytes of the unknown message remain.
    msg->setPosition(msg->size());
    myOwner->OnError(myOwner, 5, QStringLiteral("Vmr message was not handled"));
}

void TDeviceProxy::MessageRejectedNotification(quint32, const QString &reason, TVmrMsg *rejected)
{
    // The rejection code is dropped; the owner gets the rejected message and the reason.
    myOwner->deviceRejected(*this, rejected, reason);
}

void TDeviceProxy::SessionClosedNotification(quint32, const QString &)
{
    myOwner->deviceClosed(*this);
}
