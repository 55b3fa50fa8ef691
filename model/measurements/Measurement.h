#pragma once
// What sensors and outputs share: the definition file they came from, their names, picture and
// versions, and their attributes; the saved-values block of a user sensor file and the writing
// of such a file.
#include "model/measurements/AttributeList.h"

#include <QDomDocument>

// A settings reader over one XML document: paths of element names separated by "\", from the
// current node.
class TXMLInifile
{
public:
    QDomDocument Document;
    QDomElement CurrentNode;

    // Names compare exactly; an empty path is the current node; none without a current node.
    QDomElement FindNode(const QString &path, bool create);
    QString ReadString(const QString &path, const QString &defaultValue);
};

class TMeasurementBase
{
public:
    TMeasurementBase() = default;
    virtual ~TMeasurementBase();
    TMeasurementBase(const TMeasurementBase &) = delete;
    TMeasurementBase &operator=(const TMeasurementBase &) = delete;

    virtual const TPropertyTable &Properties() const;

    TAttributeList Attributes;
    bool CanEdit = false;
    // The bare file name, without a folder.
    QString FileName;
    QString FileVersion;
    int HelpContext = 0;
    QString HelpFile;
    QString BriskletVersion;
    QString ShortName;
    QString ImageFilename;

    QString LongName() const { return m_longName; }
    // The leaf name follows: the last "\"-separated part.
    void SetLongName(const QString &name);
    QString LeafName() const { return m_leafName; }
    bool IsUserFile() const;

    virtual void LoadFromXml(const QDomElement &element);
    virtual void SaveToXml(QDomElement &element) const;
    // Applies a saved-values block; attributes it does not name keep their values.
    void LoadValues(TXMLInifile &reader, const QDomElement &element);
    // The editable attributes' values.
    void SaveValues(QDomElement &element) const;

    // The saved values of the measurement's own definition file, when it has any. False with the
    // reason when the block cannot be read; the attributes then keep their values.
    bool LoadUserValues(QString &error);
    // Writes the measurement as a user sensor file with the comment text; the file is replaced
    // only once it is complete. False with the reason, and both files as they were, on failure.
    bool SaveAsUserFile(const QString &fileName, const QString &comments, QString &error) const;

protected:
    // Whether the user may set repetitions, as a user sensor file records it.
    virtual bool UserRepsEnabledForFile() const { return true; }

private:
    QString m_longName;
    QString m_leafName;
};
