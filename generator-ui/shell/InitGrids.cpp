/*
 * Turns the open program's sensors and outputs into table rows, each cell holding a text and, in
 * its user role, a pointer to the model object behind it. Both fillers start with restart, write
 * at a row counter and grow the grid one row ahead of it, and both return that counter.
 * TSensorRows keeps the counter and the repetition numbers for the sensors grid. The pointers are
 * not owned, so a grid has to be filled again or cleared when the program's objects go.
 */
#include "generator-ui/shell/InitGrids.h"

#include "model/Kzmisc.h"
#include "model/devices/Datalogger.h"
#include "model/devices/Multiplexer.h"
#include "model/measurements/ArrayAttribute.h"
#include "model/measurements/Output.h"
#include "model/measurements/Sensor.h"
#include "model/program/Program.h"
#include "model/scriptapi/KzPlugin.h"
#include "model/scriptapi/KzSession.h"

#include <QFileInfo>
#include <QTableWidget>

namespace kzInitGrids {

namespace {

// A table cell has no item until one is set, so the first write makes it; the grid then owns it.
void setText(QTableWidget *grid, int row, int column, const QString &text)
{
    QTableWidgetItem *item = grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(row, column, item);
    }
    item->setText(text);
}

// Rows are added as the fill moves down; the last one stays empty.
void ensureRows(QTableWidget *grid, int rows)
{
    if (grid->rowCount() < rows)
        grid->setRowCount(rows);
}

// Clearing deletes the items and with them the object pointers they held. Setting one row drops
// the rows of the last fill and leaves the empty row that ends a grid.
void restart(QTableWidget *grid, const QStringList &headers)
{
    grid->clearContents();
    grid->setColumnCount(int(headers.size()));
    grid->setHorizontalHeaderLabels(headers);
    grid->setRowCount(1);
}

// Appends sensors below one another. m_row is the next free row, and the order of the calls
// matters because a duplicate takes its number from counters set by an earlier sensor.
class TSensorRows
{
public:
    explicit TSensorRows(QTableWidget *grid)
        : m_grid(grid)
    {
    }

    // Writes one row per shown measurement. The sensor's object goes into column 0 of all its
    // rows, its name into the first one alone.
    void Add(TSensor &sensor)
    {
        m_expressions.clear();
        const int first = m_row;
        // Called once for each sensor, since a duplicate moves the counter on.
        QString name = sensor.ShortName + RepetitionText(sensor);
        if (sensor.InstanceNumber > 0)
            name.prepend(QString::number(sensor.InstanceNumber) + QLatin1Char(' '));
        for (int index = 0; index < sensor.Attributes.Count(); ++index)
            AddMeasurement(sensor, index);
        // Nothing was shown, so the sensor gets a row with its name and no measurement object.
        if (m_row == first)
            NextRow(&sensor, nullptr);
        setText(m_grid, first, 0, name);
    }

    void AddUnwired(TMultiplexer &device)
    {
        QString name = device.Name + QStringLiteral(" (not wired)");
        if (device.InstanceNumber >= 1)
            name.prepend(QString::number(device.InstanceNumber) + QLatin1Char(' '));
        setText(m_grid, m_row, 0, name);
        SetObject(m_grid, m_row, 0, &device);
        // Counts on first, then makes room for the new empty row: after row 0 is filled m_row is 1
        // and the grid has at least 2 rows.
        ensureRows(m_grid, ++m_row + 1);
    }

    int Row() const { return m_row; }

private:
    // A sensor with Reps 3 counts as 1 of 3 and sets the counter to 2; the two duplicates added
    // after it then take 2 of 3 and 3 of 3.
    QString RepetitionText(const TSensor &sensor)
    {
        if (sensor.Reps >= 2 && !sensor.Duplicate) {
            m_counter = 2;
            m_total = sensor.Reps;
            return Kzmisc::CountText(1, sensor.Reps);
        }
        if (sensor.Duplicate)
            return Kzmisc::CountText(m_counter++, m_total);
        return {};
    }

    void AddMeasurement(TSensor &sensor, int index)
    {
        TAttribute *attribute = sensor.Attributes.GetItem(index);
        // Silent and disabled attributes get no row, whatever their class.
        if (attribute->GetSilent() || !attribute->GetEnabled())
            return;
        if (dynamic_cast<const TExpressionAttribute *>(attribute)) {
            // A remark, a line of a condition block and a line going on with the calculation
            // above it name no result, and a name shown already takes no second row.
            for (const QString &result : sensor.CalculationResultsAt(index)) {
                // The list is emptied at the start of Add, so a result name is held back only
                // within the same sensor.
                if (!m_expressions.contains(result)) {
                    m_expressions.append(result);
                    NextRow(&sensor, attribute, result);
                }
            }
            return;
        }
        const TAliasAttribute *alias = nullptr;
        if (const auto *array = dynamic_cast<const TArrayAttribute *>(attribute)) {
            // The array itself shows its alias at position 1; its element attributes show the
            // alias at their own Index.
            alias = array->AliasAt(1);
        } else if (const auto *element = dynamic_cast<const TArrayElementAttribute *>(attribute)) {
            const TArrayAttribute *array = element->BaseArray();
            if (array && !array->GetSilent() && array->GetEnabled())
                alias = array->AliasAt(element->Index);
        } else if (dynamic_cast<const TVariableAttribute *>(attribute)) {
            NextRow(&sensor, attribute, attribute->GetValue());
            return;
        } else {
            return;
        }
        // Without an alias, also when an element's array is absent, silent or disabled, the
        // attribute's own display value is shown. An alias that is itself silent or disabled means
        // no row.
        if (!alias)
            NextRow(&sensor, attribute, attribute->DisplayValue());
        else if (!alias->GetSilent() && alias->GetEnabled())
            NextRow(&sensor, attribute, alias->GetValue());
    }

    void NextRow(TSensor *sensor, TAttribute *attribute, const QString &measurement = {})
    {
        SetObject(m_grid, m_row, 0, sensor);
        if (attribute) {
            setText(m_grid, m_row, 1, measurement);
            SetObject(m_grid, m_row, 1, attribute);
        }
        ensureRows(m_grid, ++m_row + 1);
    }

    QTableWidget *m_grid;
    int m_row = 0;
    int m_counter = 2;
    int m_total = 0;
    QStringList m_expressions;
};

// FillSensorGrid tests this twice: to pass over these entries in its first loop and to pick them
// in its last.
bool listedLast(const TSensor &sensor)
{
    return sensor.IsUserCalculation() || sensor.IsControl();
}

// The sensors page's test command names array elements shorter than the outputs page's.
QString className(const TGridObject &object, const QString &elementName)
{
    if (std::holds_alternative<std::monostate>(object))
        return QStringLiteral("nil");
    if (std::holds_alternative<TSensor *>(object))
        return QStringLiteral("TSensor");
    if (std::holds_alternative<TOutput *>(object))
        return QStringLiteral("TOutput");
    if (const auto *attribute = std::get_if<TAttribute *>(&object)) {
        // The order matters: each class derives from those tested after it.
        if (dynamic_cast<TAliasAttribute *>(*attribute))
            return QStringLiteral("TAliasAttribute");
        if (dynamic_cast<TRepBlockArrayAttribute *>(*attribute))
            return QStringLiteral("TRepBlockArrayAttribute");
        if (dynamic_cast<TArrayAttribute *>(*attribute))
            return QStringLiteral("TArrayAttribute");
        if (dynamic_cast<TVariableAttribute *>(*attribute))
            return QStringLiteral("TVariableAttribute");
        if (dynamic_cast<TArrayElementAttribute *>(*attribute))
            return elementName;
    }
    // A multiplexer ends here too, as do attributes of classes not tested above.
    return QStringLiteral("unknown");
}

// Only the text is replaced. The objects stay in the cells, so ShowOutputGridObjects can still
// read them after this.
void showObjects(QTableWidget *grid)
{
    for (int row = 0; row < grid->rowCount(); ++row) {
        for (int column = 0; column < grid->columnCount(); ++column) {
            setText(grid, row, column,
                className(ObjectAt(grid, row, column), QStringLiteral("TArrayElement")));
        }
    }
}

} // namespace

// The object is held under the kind of pointer passed: a null TSensor pointer counts as a sensor
// without a value, not as an empty cell, and ObjectAs gives null for both.
void SetObject(QTableWidget *grid, int row, int column, TGridObject object)
{
    QTableWidgetItem *item = grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(row, column, item);
    }
    item->setData(Qt::UserRole, QVariant::fromValue(object));
}

TGridObject ObjectAt(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    // A cell without an item and an item without an object both come back as the empty
    // alternative.
    return item ? item->data(Qt::UserRole).value<TGridObject>() : TGridObject {};
}

int FillSensorGrid(QTableWidget *grid)
{
    restart(grid, {QStringLiteral("Sensors"), QStringLiteral("Measurements")});
    TSensorRows rows(grid);
    TKzSession &session = TKzSession::Instance();
    if (session.IsProgramOpen()) {
        TDatalogger &datalogger = *session.CurrentDatalogger;
        // The numbers are worked out before the rows are made, since Add puts them in front of the
        // names.
        datalogger.NumberSensorInstances();
        // Sensors and multiplexers share one run of IDs, a multiplexer holding its own in
        // PlaceHolder. Going through the IDs in order lists a device between the sensors placed
        // before and after it; an ID held by neither adds nothing.
        for (int id = 0; id <= datalogger.NextSensorID; ++id) {
            if (TSensor *sensor = datalogger.FindSensor(id)) {
                if (!listedLast(*sensor) && !sensor->MuxToLogger && !sensor->IsDeviceEntry())
                    rows.Add(*sensor);
                continue;
            }
            for (const std::unique_ptr<TMultiplexer> &device : datalogger.Multiplexers) {
                if (device->PlaceHolder != id)
                    continue;
                if (!device->Connected) {
                    rows.AddUnwired(*device);
                    continue;
                }
                // Numbered per device, just before its wiring sensor and then its own sensors are
                // added.
                device->NumberSensorInstances();
                if (TSensor *wiring = kzPlugin::FindMuxWiringSensor(device.get()))
                    rows.Add(*wiring);
                for (const std::unique_ptr<TSensor> &sensor : device->Sensors)
                    rows.Add(*sensor);
            }
        }
        for (const std::unique_ptr<TSensor> &sensor : datalogger.Sensors) {
            if (listedLast(*sensor))
                rows.Add(*sensor);
        }
    }
    grid->viewport()->update();
    return rows.Row();
}

// Keeps the current cell and the scroll position over a refill. A negative table number leaves the
// headers and the empty row.
int FillOutputGrid(QTableWidget *grid, int tableNumber)
{
    // Read before restart, which drops the rows. An empty grid gives -1, which the tests at the
    // end leave out.
    const int topRow = grid->rowAt(0);
    const int currentRow = grid->currentRow();
    const int currentColumn = grid->currentColumn();
    QStringList headers {QStringLiteral("Sensors"), QStringLiteral("Measurement"),
        QStringLiteral("Processing"), QStringLiteral("Output Label"), QStringLiteral("Units")};
    TKzSession &session = TKzSession::Instance();
    const TDatalogger *datalogger = session.CurrentDatalogger;
    // The open test comes first because the datalogger pointer may be null without a program.
    const bool resolution = session.IsProgramOpen() && session.CurrentProgram->Advanced
        && !datalogger->HighResolutionLabel.isEmpty() && !datalogger->LowResolutionLabel.isEmpty();
    if (resolution)
        headers << QStringLiteral("Resolution");
    restart(grid, headers);
    int row = 0;
    if (tableNumber >= 0 && session.IsProgramOpen()) {
        Kzmisc::CollectTableOutputs(tableNumber);
        Kzmisc::SortTableOutputs();
        for (TOutput *output : session.CurrentProgram->OutputList) {
            const bool tableTemplate = QFileInfo(output->FileName)
                                           .fileName()
                                           .compare(QLatin1String("table.plt"), Qt::CaseInsensitive)
                == 0;
            // The table template is known by its file name in any folder and letter case; it gets
            // no row while it has no labels.
            if (!output->IsParentAttributeEnabled()
                || (tableTemplate && output->OutputLabels.isEmpty()))
                continue;
            TSensor *sensor = output->ParentSensor();
            const TAttribute *parent = output->ParentAttribute();
            QString units;
            if (const auto *element = dynamic_cast<const TArrayElementAttribute *>(parent))
                units = element->BaseArray() ? element->BaseArray()->GetActiveUnits() : QString();
            else if (parent)
                units = parent->GetActiveUnits();
            // These texts go into the output's first row alone, while the objects below go into
            // all of them. An output with three labels takes three rows, the second and third
            // showing just the label and, where there is one, the resolution.
            setText(grid, row, 0, sensor ? sensor->ShortName : QString());
            setText(grid, row, 1, output->Measurement);
            setText(grid, row, 2, output->ShortName);
            setText(grid, row, 4, units);
            // An output without labels still takes its row.
            const qsizetype rows = std::max<qsizetype>(1, output->OutputLabels.size());
            for (qsizetype label = 0; label < rows; ++label) {
                if (label < output->OutputLabels.size()) {
                    setText(grid, row, 3, output->OutputLabels[label]);
                    if (resolution)
                        setText(grid, row, 5, output->GetResolutionLabel());
                }
                SetObject(grid, row, 0, sensor);
                SetObject(grid, row, 1, output);
                ensureRows(grid, ++row + 1);
            }
        }
    }
    // The new fill may have fewer rows or lack the resolution column, so the old cell is taken
    // only if it still exists.
    if (currentRow >= 0 && currentRow < grid->rowCount() && currentColumn >= 0
        && currentColumn < grid->columnCount())
        grid->setCurrentCell(currentRow, currentColumn);
    if (topRow >= 0 && topRow < grid->rowCount())
        grid->scrollToItem(grid->item(topRow, 0), QAbstractItemView::PositionAtTop);
    return row;
}

void ShowSensorGridObjects(QTableWidget *grid)
{
    showObjects(grid);
}

void ShowOutputGridObjects(QTableWidget *grid)
{
    showObjects(grid);
    if (grid->columnCount() < 3)
        return;
    // Lasts until the next fill, when restart sets the usual headers.
    grid->setHorizontalHeaderItem(2, new QTableWidgetItem(QStringLiteral("ParentAttribute type")));
    for (int row = 0; row < grid->rowCount(); ++row) {
        if (TOutput *output = ObjectAs<TOutput>(grid, row, 1))
            setText(grid, row, 2,
                className(output->ParentAttribute(), QStringLiteral("TArrayElementAttribute")));
    }
}

} // namespace kzInitGrids
