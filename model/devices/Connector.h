#pragma once
// A wiring terminal of a device and the uses that sensor wires make of it, each taking a share.
#include "model/program/Properties.h"

#include <QList>
#include <QString>

class TConnectorAttribute
{
public:
    static const TPropertyTable &Properties();

    // The kinds of request that make a use.
    enum { Ordinary = 100, Jumper = 101, SpecialFromLogger = 102, DontCare = 103, Parent = 104 };

    int CalledBy = Ordinary;
    // The share in percent, rounded.
    int ConsumedPercent = 0;
    QString GPLabel;
    QString Handle;
    int JumperID = 0;
    int SensorID = 0;
    QString SensorName;
    QString WireCaption;
    QString WireColor;
    // The share exactly, so that giving uses back adds up; a use read from a program file knows
    // only its percent.
    double Share = 0;
};

class TConnector
{
public:
    static const TPropertyTable &Properties();

    QList<TConnectorAttribute> ConnectorAttributes;
    // The share in use, 0 to 1: the sum of the uses' shares.
    double Consumed = 0;
    // The definition line the terminal came from; a card's count from 10.
    int StripNumber = 0;
    QString TerminalName;
    // The card slot of the terminal; 0 for the device's own.
    int UsedFor = 0;
    // The namespace that claimed the terminal; empty when none did.
    QString NameSpace;

    double FreeShare() const;
    // Whether the share fits in the free share. Every check compares this one way, allowing for
    // shares such as thirds that no double holds exactly.
    static bool Fits(double freeShare, double share);

    void AddUse(const TConnectorAttribute &use);
    // The terminal keeps what its remaining uses take; without uses it is free and unclaimed.
    void RemoveUses(int sensorId);
};
