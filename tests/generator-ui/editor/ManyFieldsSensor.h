#pragma once
// A sensor definition of many fields whose "UserChange" looks at every group on each change, as
// the script of a large sensor does: groups of six fields (a switch, the count and the scale it
// enables, a label, a choice and a result), and the label, which the script sets from what its
// group's count shows whenever that count was the field changed.
#include <QFile>
#include <QStringList>

inline QStringList manyFieldsSensorLines(int fields)
{
    const QStringList groupFields {"  ReqBoolOption('On%1', 'Switch %1', true, 0)",
        "  ReqIntegerFieldMM('Count%1', 'Count %1', 10, 'Count', 1, 9999, 0)",
        "  ReqFloatField('Scale%1', 'Scale %1', 1.0, 0)",
        "  ReqStringField('Label%1', 'Label %1', 'Group %1', 20, 0)",
        "  ReqComboOption('Mode%1', 'Mode %1', '&Fast,Slow,Off', 0)",
        "  ReqMemLoc('Result%1', 'Result %1', 'Res%1', 'mV', 'AVG', 0)"};
    const QStringList groupChange {"  IF RetrieveBool('On%1') THEN", "    FieldEnable('Count%1')",
        "    FieldEnable('Scale%1')", "  ELSE", "    FieldDisable('Count%1')",
        "    FieldDisable('Scale%1')", "  ENDIF", "  IF getLastChangedHandle = 'Count%1' THEN",
        "    ReqStringField('Label%1', 'Label %1', 'Count ' + RetrieveProperty('Count%1.Value'), "
        "20, 0)",
        "  ENDIF"};
    QStringList lines {"[SensorFile]", "BriskletVersion=2.0", "SensorFileVersion=1.0",
        "LongName=\\Large\\Many Fields", "ShortName=Many", "comments", "A sensor of many fields.",
        "EndComments", "PROCEDURE allocate"};
    QStringList change {"PROCEDURE UserChange"};
    for (int made = 0; made < fields; ++made) {
        const int group = made / 6 + 1;
        lines << groupFields[made % 6].arg(group);
        if (made % 6 == 0) {
            for (const QString &line : groupChange)
                change << (line.contains("%1") ? line.arg(group) : line);
        }
    }
    return lines << "ENDPROC" << change << "ENDPROC";
}

// Written CR LF, as definition files are.
inline bool writeManyFieldsSensor(const QString &path, int fields)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly)
        && file.write(manyFieldsSensorLines(fields).join("\r\n").toLatin1() + "\r\n") > 0;
}
