#pragma once
// The status summary's description: for each datalogger type, headings and the status values
// shown under them, each with the cases, limits and reset value that judge and act on it. Read
// from "StatusSummary.XML" (or its variant in the user's language) in the folder that the
// machine's "SharedAppLib" registry value names. The element classes belong to the summary alone:
// other parts of the system have a device class of their own.
#include "messaging/wire/TessaroDevice.h"

#include <QColor>
#include <QList>
#include <QString>

#include <memory>
#include <variant>
#include <vector>

class QDomElement;

namespace StatusSummary {

enum TDisplayRule { drAlways = 0, drSpecialCondition = 1 };

// One judged value: a case matches a value exactly, low and high match beyond their value.
struct TCase
{
    double value = 0;
    QString text;
    QColor color;
    // Without an "error" child the case is an error.
    bool errorCondition = true;
};

struct TStatusField
{
    QString Text;
    QString table;
    // A field name, or an element name such as "Counts(2,1)".
    QString fieldName;
    TDisplayRule DisplayRule = drAlways;
    std::unique_ptr<TCase> high;
    std::unique_ptr<TCase> low;
    QList<TCase> cases;
    bool canBeReset = false;
    QString resetString;
    bool fieldRelation = false;
    QString RelatedTable;
    QString RelatedField;
    QString extraText;
};

struct TGroup;
// A heading with what stands under it, or one status value, in file order.
using TItem = std::variant<std::unique_ptr<TGroup>, std::unique_ptr<TStatusField>>;

struct TGroup
{
    QString name;
    std::vector<TItem> fields;
};

struct TDevice
{
    TDeviceTypeId devtype = ldiNull;
    QString name;
    std::vector<TItem> Fields;
};

// "red", "blue", "green", "purple" and "black" in any case; anything else is the window-text
// colour, given as an invalid colour.
QColor getColorFromString(const QString &name);
TDisplayRule TextToDisplayRule(const QString &text);

class TStatusFieldsMap
{
public:
    // Finds the folder and the file for the user's language and reads it; false with the reason
    // in loadError() otherwise.
    bool loadStatusXML();
    // The file for the user's language in the folder.
    bool loadXMLFile(const QString &folder);
    // Reads the file itself.
    bool loadFile(const QString &fileName);
    // The description of the type: the first whose device-type name is the type's own.
    const TDevice *getDevice(TDeviceTypeId type) const;

    // Why the last load failed, as the user is told.
    QString loadError() const { return FLoadError; }
    // Whether the failure was the file's (missing or unreadable), not the registry's.
    bool fileError() const { return FFileError; }
    // The file name the user's language asks for in the folder.
    static QString fileNameFor(const QString &folder);

private:
    bool processDeviceElement(const QDomElement &element);
    bool processItems(const QDomElement &parent, std::vector<TItem> &items);
    bool processGroupElement(const QDomElement &element, std::vector<TItem> &items);
    bool processFieldElement(const QDomElement &element, std::vector<TItem> &items);
    bool processCaseElement(const QDomElement &element, TCase &result);
    bool fail(const QString &error);

    // Keyed by device-type name, in file order.
    QList<QPair<QString, std::shared_ptr<TDevice>>> devices;
    QString FLoadError;
    bool FFileError = false;
};

} // namespace StatusSummary
