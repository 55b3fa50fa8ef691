#include "stand-ins/commserver/world/SimModels.h"

namespace commserver::SimModels {

namespace {

struct TModel
{
    // As the first line names it.
    const char *name;
    bool tarbasic;
    // Unused places stay ldiNull, which is no logger.
    TDeviceTypeId types[4];
};

// Each model's program runs on the logger types of its family: the array-based models on the
// array-based loggers and their table-data variants, the Tarbasic ones on their own series. No
// logger of the network runs the wireless model's programs.
constexpr TModel Models[] = {
    {"QL2X", false, {ldi_QL2X}},
    {"QL3", false, {ldiQL3X}},
    {"QL5TD", false, {ldiQL5, ldiQL5T, ldiQL5TDU, ldiQL5ZV}},
    {"QL7X", false, {ldiQL7X, ldiQL7XT, ldiQL7XTDU, ldiQL7XZV}},
    {"QL1 Series", true, {ldiQL1}},
    {"QL95X Modular", true, {ldiQL95, ldiQL95X, ldiQL95ZV}},
    {"QLW1 Wireless", true, {}},
};

const TModel *find(const QString &name)
{
    for (const TModel &model : Models)
        if (name.compare(QLatin1String(model.name), Qt::CaseInsensitive) == 0)
            return &model;
    return nullptr;
}

} // namespace

QString programModel(const QByteArray &text)
{
    const qsizetype end = text.indexOf('\n');
    const QString line = QString::fromLatin1(text.left(end < 0 ? text.size() : end)).trimmed();
    bool tarbasic = false;
    QString name;
    if (line.startsWith(QLatin1String("};")))
        name = line.mid(2).trimmed();
    else if (line.startsWith(QLatin1Char('\''))) {
        name = line.mid(1).trimmed();
        tarbasic = true;
    }
    const TModel *model = find(name);
    return model && model->tarbasic == tarbasic ? QLatin1String(model->name) : QString();
}

bool runs(TDeviceTypeId type, const QString &model)
{
    const TModel *found = find(model);
    if (!found)
        return true;
    for (const TDeviceTypeId runner : found->types)
        if (runner == type)
            return true;
    return false;
}

} // namespace commserver::SimModels
