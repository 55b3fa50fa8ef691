#pragma once
// What a sensor editor may change of a measurement before the user decides: the attributes'
// properties (scripts store through SetValue and enable fields while the editor shows, and
// options are stored before the options dialog opens) and the names and marks of the open
// program's input locations. Cancel puts them back.
#include <QDomDocument>
#include <QString>

#include <vector>

class TAttribute;
class TMeasurementBase;

class TMeasurementSnapshot
{
public:
    explicit TMeasurementSnapshot(TMeasurementBase &measurement);
    // Every attribute and location recorded takes its recorded values again.
    void Restore();

private:
    struct TLocation
    {
        int Number;
        QString Name;
        QString InitialName;
        unsigned Flags;
        QString Units;
        int Reps;
    };

    void Record(TAttribute *attribute);

    QDomDocument m_document;
    std::vector<std::pair<TAttribute *, QDomElement>> m_attributes;
    std::vector<TLocation> m_locations;
};
