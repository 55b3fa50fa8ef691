#include "controls/VmrFileDialogs.h"

#include "messaging/wire/TessaroDevice.h"
#include "platform/CommonDialogs.h"

#include <QFileInfo>

namespace {

QString programFilter(int stationType)
{
    switch (stationType) {
    case ldiQL95:
        return QStringLiteral("QL9F Files (*.q95)|*.q95|QL9FX Files (*.q9x)|*.q9x|");
    case ldiQL85:
        return QStringLiteral("Q85 Files (*.q85)|*.q85|");
    case ldiQL1:
        return QStringLiteral("QL1 Files (*.q10)|*.q10|QL1 Files (*.bin)|*.bin|");
    case ldiQL60:
        return QStringLiteral("Q60 Files (*.q60)|*.q60|");
    case ldiQL80:
        return QStringLiteral("Q80 Files (*.q80)|*.q80|");
    case ldiQL95X:
        return QStringLiteral("QL9FX Files (*.q9x)|*.q9x|QL9F Files (*.q95)|*.q95|");
    case ldiQL40:
        return QStringLiteral("Q40 Files (*.q40)|*.q40|");
    default:
        return {};
    }
}

} // namespace

TVmrFileDialog::TVmrFileDialog(QObject *owner, bool showObj)
    : QObject(owner)
    , FShowObj(showObj)
{
    UpdateFilter();
}

void TVmrFileDialog::SetStationType(int type)
{
    FStationType = type;
    UpdateFilter();
}

void TVmrFileDialog::SetShowObj(bool value)
{
    FShowObj = value;
    UpdateFilter();
}

void TVmrFileDialog::UpdateFilter()
{
    QString types = programFilter(FStationType);
    if (types.isEmpty())
        types = QStringLiteral("DLD Files (*.dld)|*.dld|");
    else if (FShowObj)
        types += QStringLiteral("OBJ Files (*.obj)|*.obj|");
    FFilter = types + QStringLiteral("All Files (*.*)|*.*");
    FilterIndex = 0;
}

QString TVmrFileDialog::getSaveAsTypeExt() const
{
    const QStringList parts = FFilter.split(u'|');
    const int pattern = FilterIndex * 2 - 1;
    if (FilterIndex < 1 || pattern >= parts.size())
        return {};
    QString ext = parts[pattern];
    ext = ext.mid(ext.indexOf(u'.'));
    return ext.remove(u'*');
}

QString TVmrFileDialog::qtFilter() const
{
    QStringList entries;
    const QStringList parts = FFilter.split(u'|');
    for (int i = 0; i < parts.size(); i += 2)
        entries << parts[i];
    // On Linux "*.*" would hide files without a dot.
    return entries.join(QStringLiteral(";;"))
        .replace(QStringLiteral("(*.*)"), QStringLiteral("(*)"));
}

QString TVmrFileDialog::selectedQtFilter() const
{
    return qtFilter().split(QStringLiteral(";;")).value(std::max(FilterIndex, 1) - 1);
}

void TVmrFileDialog::setSelectedQtFilter(const QString &filter)
{
    const qsizetype index = qtFilter().split(QStringLiteral(";;")).indexOf(filter);
    if (index >= 0)
        FilterIndex = int(index) + 1;
}

TVmrOpenDialog::TVmrOpenDialog(QObject *owner)
    : TVmrFileDialog(owner, true)
{
}

bool TVmrOpenDialog::Execute(QWidget *parent)
{
    QString selected = selectedQtFilter();
    const QString start = FileName.isEmpty() ? InitialDir : FileName;
    const QStringList chosen = MultiSelect
        ? TCommonDialogs::getOpenFileNames(parent, Title, start, qtFilter(), &selected)
        : QStringList {
            TCommonDialogs::getOpenFileName(parent, Title, start, qtFilter(), &selected)};
    if (chosen.value(0).isEmpty())
        return false;
    setSelectedQtFilter(selected);
    Files = chosen;
    FileName = chosen.first();
    return true;
}

TVmrSaveDialog::TVmrSaveDialog(QObject *owner)
    : TVmrFileDialog(owner, false)
{
}

bool TVmrSaveDialog::Execute(QWidget *parent)
{
    QString selected = selectedQtFilter();
    QString chosen = TCommonDialogs::getSaveFileName(
        parent, Title, FileName.isEmpty() ? InitialDir : FileName, qtFilter(), &selected);
    if (chosen.isEmpty())
        return false;
    setSelectedQtFilter(selected);
    // "All Files" gives only ".", which Windows drops from a name as well.
    const QString ext = getSaveAsTypeExt();
    if (QFileInfo(chosen).suffix().isEmpty() && ext.size() > 1)
        chosen += ext;
    FileName = chosen;
    return true;
}
