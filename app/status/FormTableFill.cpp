/*
 * Lists a datalogger's tables with their size and fill time, draws the fill times as bars and
 * resets chosen tables. Execute stores the station and connects the collector; from then on
 * callbacks drive the form, and mapChanged settles the logger type that picks one of two sources.
 * Types in status mode get their rows from records of the status table, through dataArrived,
 * ShowStatusInfo and LoadTableInfo. The others get a row per table definition, through
 * tableDefinitions and AddTableInfo. Both ways meet in addRow, sortRows and rebuildChart, and the
 * chart is drawn from the rows, so these must be in place first.
 */
#include "app/status/FormTableFill.h"

#include "client/areas/CollectAreaManager.h"
#include "client/collector/DataCollector.h"
#include "controls/StringLoader.h"
#include "messaging/server/ServerConnection.h"
#include "messaging/wire/VmrTypes.h"
#include "platform/MessageBox.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QSplitter>
#include <QStackedBarSeries>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

const QString TableFillGroup = QStringLiteral("TableFillForm");
// 24 * 3600 * 10^9, as a double so that dividing an interval by it keeps the fraction of a day.
constexpr double NanosecondsPerDay = 86400000000000.0;
constexpr qint64 MillisecondsPerDay = 86400000;
// The order must match the header labels and numeric column widths in the constructor; the
// header's sectionClicked hands the same numbers to sortByColumn.
enum Column { NameColumn, RecordsColumn, FillTimeColumn, TimeOfFillColumn };

// Key and default text are both read as Latin-1, so the literals passed in must stay within that
// character set.
QString tableFillText(const char *key, const char *def)
{
    return getStr(QLatin1String(key), TableFillGroup, QString::fromLatin1(def));
}

// A row and what it stands for.
class TTableFillItem : public QTreeWidgetItem
{
public:
    explicit TTableFillItem(const TTableFillInfo &data)
        : info(data)
    {
    }
    // The raw values stay with the row, so sorting and charting work on numbers without parsing
    // the localized cell texts back.
    TTableFillInfo info;
};

// The cast is unchecked: it holds because addRow puts nothing but TTableFillItem objects into the
// list. The reference lives as long as the row does.
TTableFillInfo &infoOf(QTreeWidgetItem *item)
{
    return static_cast<TTableFillItem *>(item)->info;
}

} // namespace

// Members are initialised in the order the class declares them, so TimeChart already exists when
// chartView takes it.
TFormTableFill::TFormTableFill(QWidget *parent)
    : TVmrForm(parent)
    , lvTables(new QTreeWidget)
    , cbSelectAll(new QCheckBox(QStringLiteral("Select All")))
    , ResetButton(new QPushButton(QStringLiteral("&Reset Tables")))
    , TimeChart(new QChart)
    , DataCollector(new TDataCollector(this))
    , caManager(new TCollectAreaManager(this))
    , chartView(new QChartView(TimeChart))
    , tableInfoFields({QStringLiteral("DataTableName"), QStringLiteral("DataRecordSize"),
          QStringLiteral("DataFillDays")})
{
    setObjectName(QStringLiteral("TableFillForm"));
    setWindowTitle(QStringLiteral("Table Fill Times"));
    lvTables->setObjectName(QStringLiteral("lvTables"));
    lvTables->setColumnCount(4);
    lvTables->setHeaderLabels({QStringLiteral("Table Name"), QStringLiteral("# of Records"),
        QStringLiteral("Table Fill Time"), QStringLiteral("Time of Fill")});
    for (const auto &[column, width] : {std::pair {0, 115}, {1, 90}, {2, 190}, {3, 150}})
        lvTables->setColumnWidth(column, width);
    lvTables->setRootIsDecorated(false);
    lvTables->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvTables->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvTables->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvTables->header()->setSectionsClickable(true);
    cbSelectAll->setObjectName(QStringLiteral("cbSelectAll"));
    ResetButton->setObjectName(QStringLiteral("ResetButton"));
    auto *box = new QGroupBox(QStringLiteral("Table Information"));
    box->setObjectName(QStringLiteral("gbTableFill"));
    QFont bold = box->font();
    bold.setBold(true);
    box->setFont(bold);
    // Only the heading is bold: a font that sets no weight of its own would take the box's.
    QFont plain = font();
    plain.setBold(false);
    for (QWidget *child : {static_cast<QWidget *>(lvTables), static_cast<QWidget *>(cbSelectAll),
             static_cast<QWidget *>(ResetButton)})
        child->setFont(plain);
    auto *controls = new QHBoxLayout;
    controls->addWidget(cbSelectAll);
    controls->addStretch();
    controls->addWidget(ResetButton);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(lvTables, 1);
    boxLayout->addLayout(controls);
    TimeChart->legend()->hide();
    // The axis writes its numbers as the list beside it does, in the user's locale.
    TimeChart->setLocalizeNumbers(true);
    TimeChart->setMargins(QMargins(0, 3, 0, 0));
    TimeChart->setTitle(tableFillText("CHARTTITLE", "Table Fill Times"));
    chartView->setObjectName(QStringLiteral("TimeChart"));
    chartView->setMinimumHeight(120);
    chartView->setRenderHint(QPainter::Antialiasing);
    auto *splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(box);
    splitter->addWidget(chartView);
    splitter->setSizes({253, 230});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    resize(551, 483);

    connect(lvTables->header(), &QHeaderView::sectionClicked, this, &TFormTableFill::sortByColumn);
    connect(lvTables, &QTreeWidget::itemChanged, this, [this] { CheckSelection(); });
    // clicked fires for the user's click but not for setChecked, so CheckSelection can clear the
    // box without unticking every row through selectAll.
    connect(cbSelectAll, &QCheckBox::clicked, this, &TFormTableFill::selectAll);
    connect(ResetButton, &QPushButton::clicked, this, &TFormTableFill::ResetButtonClick);

    // One record at a time, starting at the newest: ShowStatusInfo relies on this when it reads
    // its values at index 0.
    DataCollector->SetMaxRecs(1);
    DataCollector->SetOrderOpt(TOrderOpt::RealTime);
    DataCollector->SetStartOpt(TStartOpt::AtNewest);
    DataCollector->SetGetTableDefs(true);
    DataCollector->SetShowTemporaryTables(false);
    caManager->SetMonitorSettings(false);
    // The callbacks are set here, before Execute gives the collector a connection, so that the
    // first notifications already find their handlers.
    DataCollector->OnMapChanged = [this](QObject *, int) { mapChanged(); };
    DataCollector->OnTableDefinitions
        = [this](QObject *, const QString &station, const QString &table, int code) {
              if (code == 1)
                  tableDefinitions(station, table);
          };
    DataCollector->OnData = [this](QObject *, const QString &station, const QString &table, int) {
        dataArrived(station, table);
    };
    DataCollector->OnDataAdviseFailed
        = [this](QObject *, const QString &, const QString &, int) { FCollecting = false; };
    // A stopped advise is handled like a failed one: both clear FCollecting, without which
    // startAdvise would refuse to start again.
    DataCollector->OnDataAdviseStopped = DataCollector->OnDataAdviseFailed;
    DataCollector->OnTableReset = [this](QObject *, const QString &station, const QString &table,
                                      int code) { tableReset(station, table, code); };
    DataCollector->OnTableDeleted = [this](QObject *, const QString &station, const QString &table,
                                        int) { tableDeleted(station, table); };
    fillForm(this);
}

// The collector and the area manager are children, deleted by the QObject base after this class's
// members are gone. Cutting the connection here happens while the members used by the callbacks
// still exist.
TFormTableFill::~TFormTableFill()
{
    DataCollector->SetServerConnection(nullptr);
    caManager->SetServerConnection(nullptr);
}

// The callbacks name a station, and this test keeps news about another one out of the list. Case
// is ignored.
bool TFormTableFill::isCurrent(const QString &station) const
{
    return station.compare(currStation, Qt::CaseInsensitive) == 0;
}

// Decides where the numbers come from. ldiQL95 is the exception: it gets the check boxes and the
// reset button of its family, but its rows are worked out from the table definitions.
bool TFormTableFill::statusMode() const
{
    return TTessaroDevice::IsTxl5Logger(currType) && currType != ldiQL95;
}

// The first call ends after connecting, and mapChanged carries on from there. A later call finds
// the connection in place, ignores the one passed in and loads the station at once.
void TFormTableFill::Execute(TServerConnection *connection, const QString &station)
{
    lvTables->clear();
    cbSelectAll->setChecked(false);
    currStation = station;
    setWindowTitle(tableFillText("TABLEFILLTIMES", "Table Fill Times: ") + station);
    // With no last column, the first header click for the new station sorts ascending.
    // ColumnToSort is kept, so rows arriving before that click use the previous sort column.
    lastColumn = -1;
    sameColumn = false;
    rebuildChart();
    if (!DataCollector->ServerConnection()) {
        DataCollector->SetServerConnection(connection);
        caManager->SetServerConnection(connection);
        if (connection && connection->GetConnected()) {
            DataCollector->Connect();
            caManager->Connect();
        }
        return;
    }
    currType = DataCollector->GetStationType(currStation);
    DataCollector->LoadTableDefinitions(currStation);
    if (statusMode()) {
        startAdvise();
        return;
    }
    // The tables come as one text with a line for each; empty parts are dropped so that a trailing
    // line break makes no nameless row.
    const QStringList tables
        = DataCollector->GetTables(currStation).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QString &table : tables)
        AddTableInfo(table);
}

// Fits the buttons and columns to the logger type, then asks for the definitions. The type must be
// set first, because tableDefinitions chooses its path by statusMode.
void TFormTableFill::mapChanged()
{
    if (currStation.isEmpty())
        return;
    currType = DataCollector->GetStationType(currStation);
    const bool txl5 = TTessaroDevice::IsTxl5Logger(currType);
    ResetButton->setVisible(txl5 || currType == ldiQL1);
    cbSelectAll->setVisible(txl5);
    if (statusMode()) {
        // The map can change repeatedly, so the field is added just once. It has to be in the list
        // before startAdvise joins the names into its request.
        if (!tableInfoFields.contains(QStringLiteral("StartTime")))
            tableInfoFields.append(QStringLiteral("StartTime"));
        lvTables->setColumnHidden(TimeOfFillColumn, false);
        lvTables->setColumnWidth(TimeOfFillColumn, 150);
    } else {
        lvTables->setColumnHidden(TimeOfFillColumn, true);
    }
    DataCollector->LoadTableDefinitions(currStation);
}

// Definitions may arrive more than once while an advise is running, hence the guard. If the start
// fails, FCollecting stays false and the next definition tries again.
void TFormTableFill::startAdvise()
{
    if (FCollecting)
        return;
    FCollecting = DataCollector->StartDataAdvise(
        currStation, StatusTableName, tableInfoFields.join(QStringLiteral("\r\n")));
}

// In status mode the definition of the status table is the signal to start collecting, and other
// tables are passed over because their rows come with the data. Otherwise each definition yields
// its own row.
void TFormTableFill::tableDefinitions(const QString &station, const QString &table)
{
    if (!isCurrent(station))
        return;
    if (!statusMode())
        AddTableInfo(table);
    else if (table.compare(StatusTableName, Qt::CaseInsensitive) == 0)
        startAdvise();
}

// Compares the shown name without regard to case and gives the first match, or null, which callers
// may pass straight to delete.
QTreeWidgetItem *TFormTableFill::findRow(const QString &table) const
{
    for (int i = 0; i < lvTables->topLevelItemCount(); ++i)
        if (lvTables->topLevelItem(i)->text(NameColumn).compare(table, Qt::CaseInsensitive) == 0)
            return lvTables->topLevelItem(i);
    return nullptr;
}

// Works out a row from the definition alone. With 1000 records at a 60 s interval, 60 * 10^9 ns is
// about 0.000694 days, times 1000 gives 0.694 days, shown as 16 hours 40 mins.
void TFormTableFill::AddTableInfo(const QString &table)
{
    // Tables kept for a while only (monitor clones and the like) fill nothing worth showing.
    if (caManager->ViewPersistence(currStation, table) >= 3)
        return;
    const quint32 size = DataCollector->GetTableOriginalSize(currStation, table);
    const qint64 interval = DataCollector->GetTableInterval(currStation, table);
    // A table without a positive interval has no predictable fill time; the 0 shows as N/A in the
    // list and leaves the table out of the chart.
    const double days = interval > 0 ? double(size) * (double(interval) / NanosecondsPerDay) : 0;
    // Definitions that come again replace the table's row instead of adding a second one.
    delete findRow(table);
    TTableFillInfo info;
    info.tableName = table;
    info.numRecs = size;
    info.fillTime = days;
    addRow(info,
        size > 0 ? QLocale().toString(double(size), 'f', 0) : tableFillText("UNKNOWN", "Unknown"));
    // Sorting comes before the chart because rebuildChart takes its bars in row order.
    sortRows();
    rebuildChart();
}

// The list takes ownership of the new item. The row goes to the end, which LoadTableInfo counts on
// when it restores a tick; sorting is left to the caller.
void TFormTableFill::addRow(const TTableFillInfo &info, const QString &records)
{
    auto *item = new TTableFillItem(info);
    item->setText(NameColumn, info.tableName);
    item->setText(RecordsColumn, records);
    item->setText(FillTimeColumn,
        info.fillTime > 0 ? IntervalToStr(info.fillTime) : tableFillText("NA", "N/A"));
    if (TTessaroDevice::IsTxl5Logger(currType) && info.fullTimeStamp.isValid()) {
        const QLocale locale;
        item->setText(TimeOfFillColumn,
            locale.toString(info.fullTimeStamp.date(), QLocale::ShortFormat) + u' '
                + locale.toString(info.fullTimeStamp.time(), QLocale::LongFormat));
    }
    // Setting a state is what makes the check box appear. Rows of other loggers get none and read
    // as unchecked. It is done before the item joins the list, so no itemChanged is fired.
    if (TTessaroDevice::IsTxl5Logger(currType))
        item->setCheckState(NameColumn, Qt::Unchecked);
    lvTables->addTopLevelItem(item);
    // A fill time is read whole, scrolled to in a narrow window rather than cut.
    lvTables->resizeColumnToContents(FillTimeColumn);
}

// The record is read before the collector is told to continue. Data for a station no longer shown
// ends that advise instead.
void TFormTableFill::dataArrived(const QString &station, const QString &table)
{
    if (!isCurrent(station)) {
        DataCollector->StopDataAdvise(station, table);
        return;
    }
    ShowStatusInfo();
    DataCollector->ContinueDataAdvise(station, table);
}

// Turns one status record into rows in three steps: collect the table names with their array
// index, read the size and fill time at that index, then hand the result to LoadTableInfo.
void TFormTableFill::ShowStatusInfo()
{
    const auto value = [this](const QString &element) {
        return DataCollector->GetDataValue(currStation, StatusTableName, element, 0);
    };
    const std::shared_ptr<TField> names
        = DataCollector->GetField(currStation, StatusTableName, QStringLiteral("DataTableName"));
    // With a single entry the other fields are read by their bare names, without an index in
    // brackets.
    const bool oneDimensional = names && !names->FDimSize.isEmpty() && names->FDimSize[0] == 1;
    const QVariant start = value(QStringLiteral("StartTime"));
    const QDateTime startTime
        = start.isNull() ? QDateTime() : VmrTimetoDateTime(start.toLongLong());
    // For these types the sizes and fill times have a second index: 1 for the table itself and 2
    // for its card copy.
    const bool card = currType != ldiQL40;
    QList<TTableFillInfo> infos;
    const QStringList elements = DataCollector->GetExpandedFields(currStation, StatusTableName)
                                     .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QString &element : elements) {
        if (!element.contains(QLatin1String("DataTableName")))
            continue;
        const QString name
            = DataCollector->GetStrDataValue(currStation, StatusTableName, element, 0).trimmed();
        // Blank entries and repeated names are skipped; the first entry of a name keeps its index.
        const bool known = std::any_of(infos.begin(), infos.end(),
            [&](const TTableFillInfo &info) { return info.tableName == name; });
        if (name.isEmpty() || known)
            continue;
        QString base;
        QString index;
        TDataCollector::ParseArray(element, base, index);
        // With card set, each table is followed directly by its copy, so tables sit at even
        // positions and copies at odd ones. The reading loop below steps by 2 on that basis.
        infos.append({name, 0, 0, index, {}});
        if (card)
            infos.append({QStringLiteral("CRD:") + name, 0, 0, index, {}});
    }
    // Fills one entry from the elements with the given suffix. For orderIndex "3" that is
    // DataRecordSize(3,1) for the table, DataRecordSize(3,2) for the copy, or DataRecordSize(3)
    // without a card.
    const auto read = [&](TTableFillInfo &info, const QString &suffix) {
        bool ok = false;
        info.numRecs = value(QStringLiteral("DataRecordSize") + suffix).toUInt(&ok);
        if (!ok)
            info.numRecs = 0;
        const QVariant days = value(QStringLiteral("DataFillDays") + suffix);
        info.fillTime = days.isNull() ? 0 : days.toDouble(&ok);
        // When days is null, ok still holds the outcome of the record count, so the null test is
        // needed beside it.
        if (days.isNull() || !ok)
            info.fillTime = 0;
        // The moment of filling is the start time plus the fill time: 1.5 days adds 129,600,000
        // ms. Without a positive fill time or a valid start it stays invalid and its cell empty.
        info.fullTimeStamp = info.fillTime > 0 && startTime.isValid()
            ? startTime.addMSecs(std::llround(info.fillTime * MillisecondsPerDay))
            : QDateTime();
    };
    // The result goes into a second list, so dropping a copy does not shift the pairs still to be
    // read.
    QList<TTableFillInfo> kept;
    for (qsizetype i = 0; i < infos.size(); i += card ? 2 : 1) {
        TTableFillInfo &first = infos[i];
        if (card) {
            read(first, QStringLiteral("(%1,1)").arg(first.orderIndex));
        } else {
            read(first, oneDimensional ? QString() : QStringLiteral("(%1)").arg(first.orderIndex));
        }
        kept.append(first);
        if (card && i + 1 < infos.size()) {
            TTableFillInfo &copy = infos[i + 1];
            read(copy, QStringLiteral("(%1,2)").arg(copy.orderIndex));
            // A copy without records is left out, while the table itself is kept even when its
            // size is unknown.
            if (copy.numRecs > 0)
                kept.append(copy);
        }
    }
    LoadTableInfo(kept);
}

// Replaces all rows with each new record. Ticks are remembered by table name and put back, so an
// update does not undo the user's selection.
void TFormTableFill::LoadTableInfo(const QList<TTableFillInfo> &infos)
{
    QStringList checked;
    for (int i = 0; i < lvTables->topLevelItemCount(); ++i)
        if (lvTables->topLevelItem(i)->checkState(NameColumn) == Qt::Checked)
            checked.append(lvTables->topLevelItem(i)->text(NameColumn));
    // Restoring ticks would fire itemChanged and run CheckSelection for each one; with the signals
    // held back it runs once, at the end.
    const QSignalBlocker blocker(lvTables);
    lvTables->clear();
    for (const TTableFillInfo &info : infos) {
        addRow(info,
            info.numRecs > 0 ? QString::number(info.numRecs) : tableFillText("UNKNOWN", "Unknown"));
        if (checked.contains(info.tableName))
            lvTables->topLevelItem(lvTables->topLevelItemCount() - 1)
                ->setCheckState(NameColumn, Qt::Checked);
    }
    sortRows();
    rebuildChart();
    // A table that is new in this record starts unticked, so Select All may no longer be true.
    CheckSelection();
}

// Splits the rounded total by division and remainder: 1.5 days is 129,600,000 ms, which leaves 1
// whole day and a rest of 43,200,000 ms, or 12 hours.
QString TFormTableFill::IntervalToStr(double days)
{
    // Rounded to whole milliseconds first: 16 h 40 min is not 39 min 59.999 s.
    const qint64 total = std::llround(days * double(MillisecondsPerDay));
    const qint64 whole = total / MillisecondsPerDay;
    const qint64 rest = total % MillisecondsPerDay;
    // The seconds with their milliseconds take the locale's decimal mark: "20.000" reads as twenty
    // thousand where a point groups thousands.
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
        .arg(whole)
        .arg(tableFillText("DAYS", "days"))
        .arg(rest / 3600000)
        .arg(tableFillText("HOURS", "hours"))
        .arg(rest / 60000 % 60)
        .arg(tableFillText("MINS", "mins"))
        .arg(QLocale().toString(double(rest % 60000) / 1000, 'f', 3))
        .arg(tableFillText("SECS", "secs"));
}

QList<TTableFillInfo> TFormTableFill::rows() const
{
    QList<TTableFillInfo> infos;
    for (int i = 0; i < lvTables->topLevelItemCount(); ++i)
        infos.append(infoOf(lvTables->topLevelItem(i)));
    return infos;
}

// Draws the chart anew from the rows, so it must run after each change to their content. Rows
// without a fill time get no bar and no category.
void TFormTableFill::rebuildChart()
{
    TimeChart->setLocale(QLocale());
    TimeChart->removeAllSeries();
    for (QAbstractAxis *axis : TimeChart->axes())
        TimeChart->removeAxis(axis);
    // One bar per table, each in a colour of its own: a stacked series whose set for a table
    // has its value at the table's own category only.
    const QList<TTableFillInfo> infos = rows();
    QStringList categories;
    for (const TTableFillInfo &info : infos)
        if (info.fillTime > 0)
            categories.append(info.tableName);
    // For tables A with 2 days and B with 5, set A holds 2, 0 and set B holds 0, 5. Stacking adds
    // just zeros to each bar, so its height is the fill time.
    auto *series = new QStackedBarSeries;
    double highest = 0;
    for (const TTableFillInfo &info : infos) {
        if (info.fillTime <= 0)
            continue;
        auto *set = new QBarSet(info.tableName);
        for (const QString &category : categories)
            *set << (category == info.tableName ? info.fillTime : 0.0);
        series->append(set);
        highest = std::max(highest, info.fillTime);
    }
    TimeChart->addSeries(series);
    auto *names = new QBarCategoryAxis;
    names->append(categories);
    auto *days = new QValueAxis;
    days->setTitleText(tableFillText("LEFTTITLE", "Days"));
    // Leaves a tenth of free space above the tallest bar, so 5 days gives an axis up to 5.5. With
    // no bars the axis runs from 0 to 1 instead of having no extent.
    days->setRange(0, highest > 0 ? highest * 1.1 : 1);
    TimeChart->addAxis(names, Qt::AlignBottom);
    TimeChart->addAxis(days, Qt::AlignLeft);
    // A series can be attached to an axis only once both belong to the chart, so this follows
    // addSeries and addAxis.
    series->attachAxis(names);
    series->attachAxis(days);
}

// Reads the values back from the chart itself. Each set has one value and otherwise zeros, so its
// sum is that table's fill time. The cast relies on rebuildChart adding stacked bar series.
QList<QPair<QString, double>> TFormTableFill::bars() const
{
    QList<QPair<QString, double>> found;
    for (QAbstractSeries *series : TimeChart->series())
        for (QBarSet *set : static_cast<QStackedBarSeries *>(series)->barSets()) {
            double sum = 0;
            for (int i = 0; i < set->count(); ++i)
                sum += set->at(i);
            found.append({set->label(), sum});
        }
    return found;
}

// The first click on a column sorts ascending, the second makes sameColumn true and reverses, the
// third turns it back. Another column starts ascending again.
void TFormTableFill::sortByColumn(int column)
{
    sameColumn = column == lastColumn && !sameColumn;
    ColumnToSort = column;
    lastColumn = column;
    sortRows();
}

// Reorders by the raw values, not by the cell texts, which would put 1000 before 200.
void TFormTableFill::sortRows()
{
    // Rows stay in their present order for this column, so the default branch below stands for the
    // fill time alone.
    if (ColumnToSort == TimeOfFillColumn)
        return;
    const QSignalBlocker blocker(lvTables);
    // The items are taken out, not deleted, so they keep their data and ticks. Until they are
    // added back the list does not own them.
    QList<QTreeWidgetItem *> items;
    while (lvTables->topLevelItemCount() > 0)
        items.append(lvTables->takeTopLevelItem(0));
    const auto less = [this](QTreeWidgetItem *a, QTreeWidgetItem *b) {
        const TTableFillInfo &x = infoOf(a);
        const TTableFillInfo &y = infoOf(b);
        switch (ColumnToSort) {
        case NameColumn:
            return x.tableName.compare(y.tableName, Qt::CaseInsensitive) < 0;
        case RecordsColumn:
            return x.numRecs < y.numRecs;
        default:
            return x.fillTime < y.fillTime;
        }
    };
    // Descending order swaps the arguments instead of negating the result: negation would call
    // equal rows less than each other, which the sort does not allow. Equal rows keep their order
    // either way.
    std::stable_sort(items.begin(), items.end(), [&](QTreeWidgetItem *a, QTreeWidgetItem *b) {
        return sameColumn ? less(b, a) : less(a, b);
    });
    lvTables->addTopLevelItems(items);
}

// Signals stay on here, so unticking a row also clears Select All through CheckSelection. An
// unknown table is ignored.
void TFormTableFill::setChecked(const QString &table, bool checked)
{
    if (QTreeWidgetItem *item = findRow(table))
        item->setCheckState(NameColumn, checked ? Qt::Checked : Qt::Unchecked);
}

void TFormTableFill::selectAll(bool checked)
{
    // Without the blocker, ticking the first of three rows would run CheckSelection, which would
    // find the second still unticked and clear the box just clicked.
    const QSignalBlocker blocker(lvTables);
    for (int i = 0; i < lvTables->topLevelItemCount(); ++i)
        lvTables->topLevelItem(i)->setCheckState(NameColumn, checked ? Qt::Checked : Qt::Unchecked);
}

// Works one way: an unticked row clears Select All, but ticking the last row by hand does not set
// it.
void TFormTableFill::CheckSelection()
{
    if (!cbSelectAll->isChecked())
        return;
    for (int i = 0; i < lvTables->topLevelItemCount(); ++i)
        if (lvTables->topLevelItem(i)->checkState(NameColumn) != Qt::Checked) {
            const QSignalBlocker blocker(cbSelectAll);
            cbSelectAll->setChecked(false);
            return;
        }
}

// Asks once, at the first table concerned, and a refusal leaves everything untouched. If no row
// came up for resetting, the user is told to select some.
void TFormTableFill::ResetButtonClick()
{
    const bool wholeLogger = currType == ldiQL1;
    bool asked = false;
    for (int i = 0; i < lvTables->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = lvTables->topLevelItem(i);
        // For ldiQL1 the ticks do not count: the first row is enough to bring up the question.
        if (!wholeLogger && item->checkState(NameColumn) != Qt::Checked)
            continue;
        if (!asked) {
            asked = true;
            const QString question = wholeLogger
                ? tableFillText("RESET200TEXT",
                    "This action will cause all of the data in the logger for the logger to be\r"
                    "deleted and the record number reset to 0. Are you sure you want to do this?")
                : tableFillText("RESETTEXT",
                    "This action will cause all of the data in the logger for the selected "
                    "tables to\rbe deleted and the record number reset to 0. Are you sure you "
                    "want to do this?");
            if (TMessageBox::question(
                    this, tableFillText("CONFIRMACTION", "Confirm Action"), question)
                != QMessageBox::Yes)
                return;
        }
        // A single variable in the status table covers the whole logger, so the loop ends here
        // instead of going on to the next row.
        if (wholeLogger) {
            DataCollector->SetVariable(currStation, StatusTableName, QStringLiteral("ResetTables"),
                QStringLiteral("0"), 8888.0);
            return;
        }
        DataCollector->ResetTable(currStation, infoOf(item).tableName);
    }
    if (!asked)
        TMessageBox::information(this, windowTitle(),
            tableFillText("SELECTTABLE", "Please select the table(s) you wish to reset."));
}

// Codes 2 to 6 bring up the warning, 2 and 5 without a reason after the table name. Any other code
// returns without a message.
void TFormTableFill::tableReset(const QString &station, const QString &table, int code)
{
    if (!isCurrent(station))
        return;
    QString reason;
    switch (code) {
    case 2:
    case 5:
        break;
    case 3:
        reason = tableFillText("COMMFAILED", "Datalogger communications failed");
        break;
    case 4:
        reason = tableFillText("COMMDISABLED", "Datalogger communications are disabled");
        break;
    case 6:
        reason = tableFillText("SECURITYREJECTED", "Security code rejected by the datalogger");
        break;
    default:
        return;
    }
    TMessageBox::warning(this, windowTitle(),
        tableFillText("RESETFAILED", "Attempt to reset the table has failed for ") + table
            + QStringLiteral(". ") + reason);
}

void TFormTableFill::tableDeleted(const QString &station, const QString &table)
{
    if (!isCurrent(station))
        return;
    // Deleting an item also takes it out of the list, and deleting null does nothing if the table
    // had no row. The chart follows because it is built from the rows.
    delete findRow(table);
    rebuildChart();
}
