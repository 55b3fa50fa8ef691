/*
 * Creates and updates the editor fields, option lists and fixed values a sensor script asks for,
 * and carries out its messages, beep and stop. A request routine reads its arguments first, then
 * hands requestField two lambdas, one to build the attribute and one to refresh it, and
 * requestField decides which runs. Running a script again therefore refreshes fields under the
 * same handles instead of adding more of them. The rest work directly on the session's editor,
 * window, datalogger or interpreter, and several of them do nothing but clear the status for a
 * repetition copy.
 */
#include "model/Kzmsg.h"
#include "model/devices/Datalogger.h"
#include "model/measurements/ArrayAttribute.h"
#include "model/measurements/Sensor.h"
#include "model/scriptapi/KzPlugin.h"
#include "model/scriptapi/KzSensorEditor.h"
#include "model/scriptapi/KzSession.h"
#include "model/scriptapi/KzWindow.h"
#include "model/scriptapi/Kzscript.h"
#include "model/scriptapi/ScriptApi.h"
#include "model/scriptapi/ScriptApiCall.h"
#include "model/scriptapi/SessionAccess.h"
#include "platform/MessageBox.h"

#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>

using kzSession::session;

namespace kzApi {

namespace {

double realArgument(TProcParms &parms, int index)
{
    return parms.GetParameter(index).GetAsReal();
}

// The course every field and fixed-value routine takes: a repetition copy keeps the first
// sensor's fields, a bad handle ends the script, a missing attribute is made and one of the
// routine's class (or a subclass) is updated; one of another class is left as it is.
template<class Field, class Make, class Update>
void requestField(const QString &handle, Make make, Update update)
{
    // This comes before the handle check, so a copy gets status 0 even for a malformed handle.
    if (Duplicating()) {
        ClearStatus();
        return;
    }
    if (!Kzmisc::IsValidHandle(handle)) {
        SetBadHandle(handle);
    } else if (TAttribute *found = kzPlugin::FindAttribute(handle); !found) {
        // make runs only when the handle is free, so no attribute is built just to be thrown away.
        kzPlugin::AddAttribute(make());
    } else if (auto *field = dynamic_cast<Field *>(found)) {
        // The class test lets ReqFloatField refresh a TFloatAttributeMinMax, whose limits then
        // stay as they were.
        update(*field);
    }
    // Last, because it acts on the status that the branches above leave behind.
    kzPlugin::CheckStatus();
}

// Carries the arguments shared by the plain and the limited integer field. The callers fill it by
// position in a braced list, so the order of the members matters: swapping handle and caption
// would still compile.
struct TIntegerRequest
{
    QString handle;
    QString caption;
    int value = 0;
    QString format;
    int helpContext = 0;

    void Update(TIntegerAttribute &field) const
    {
        // An update cuts the caption to 255 characters: of 300, the first 255 stay.
        field.Caption = caption.left(255);
        field.SetInteger(value);
        // The format is not stored here; only the digit count derived from it is renewed.
        field.DigitCount = TIntegerAttribute::DigitCountOf(format);
        field.HelpContext = helpContext;
    }
};

// The counterpart for real values, without a format; its members are filled by position too.
struct TFloatRequest
{
    QString handle;
    QString caption;
    double value = 0;
    int helpContext = 0;

    void Update(TFloatAttribute &field) const
    {
        field.Caption = caption.left(255);
        field.SetFloat(value);
        field.HelpContext = helpContext;
    }
};

// Radio groups and drop-down lists keep the options text as the script gives it.
template<class Field> void requestOption(TProcParms &parms)
{
    const QString handle = TextArgument(parms, 1);
    const QString caption = TextArgument(parms, 2);
    const QString options = TextArgument(parms, 3);
    const int helpContext = IntegerArgument(parms, 4);
    requestField<Field>(
        handle, [&] { return std::make_unique<Field>(handle, caption, options, helpContext); },
        [&](Field &field) {
            field.Caption = caption.left(255);
            field.Options = options.left(255);
            field.HelpContext = helpContext;
        });
}

void enableField(TProcParms &parms, bool enabled)
{
    const QString handle = TextArgument(parms, 1);
    if (!Kzmisc::IsValidHandle(handle)) {
        SetBadHandle(handle);
    } else {
        // While an editor is open the change goes through it; otherwise the attribute is set
        // directly.
        if (TKzSensorEditor *editor = session().SensorEditor)
            editor->EnableAttribute(handle, enabled);
        else if (TAttribute *attribute = kzPlugin::FindAttribute(handle))
            attribute->SetEnabled(enabled);
        // Reached also when no attribute has the handle, so enabling a missing field is not an
        // error.
        ClearStatus();
    }
    kzPlugin::CheckStatus();
}

// The arrow over the box, whatever the generator shows while the script runs.
class TArrowCursor
{
public:
    // Without a QGuiApplication there is no cursor to override, so m_set stays false and both ends
    // do nothing.
    TArrowCursor()
        : m_set(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
    {
        if (m_set)
            QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
    }
    ~TArrowCursor()
    {
        // Qt keeps override cursors on a stack, so this must match the one push in the
        // constructor.
        if (m_set)
            QGuiApplication::restoreOverrideCursor();
    }
    // A copy would restore the cursor a second time.
    TArrowCursor(const TArrowCursor &) = delete;
    TArrowCursor &operator=(const TArrowCursor &) = delete;

private:
    bool m_set;
};

} // namespace

void ReqFloatField(TBasicParser &, TProcParms &parms)
{
    const TFloatRequest request {TextArgument(parms, 1), TextArgument(parms, 2),
        realArgument(parms, 3), IntegerArgument(parms, 4)};
    requestField<TFloatAttribute>(
        request.handle,
        [&] {
            return std::make_unique<TFloatAttribute>(
                request.handle, request.caption, request.value, request.helpContext);
        },
        [&](TFloatAttribute &field) { request.Update(field); });
}

void ReqFloatFieldMM(TBasicParser &, TProcParms &parms)
{
    const TFloatRequest request {TextArgument(parms, 1), TextArgument(parms, 2),
        realArgument(parms, 3), IntegerArgument(parms, 6)};
    const double minimum = realArgument(parms, 4);
    const double maximum = realArgument(parms, 5);
    requestField<TFloatAttributeMinMax>(
        request.handle,
        [&] {
            return std::make_unique<TFloatAttributeMinMax>(request.handle, request.caption,
                request.value, minimum, maximum, request.helpContext);
        },
        [&](TFloatAttributeMinMax &field) {
            // The common part is refreshed first, then the limits that the plain field lacks.
            request.Update(field);
            field.Minimum = minimum;
            field.Maximum = maximum;
        });
}

void ReqIntegerField(TBasicParser &, TProcParms &parms)
{
    const TIntegerRequest request {TextArgument(parms, 1), TextArgument(parms, 2),
        IntegerArgument(parms, 3), TextArgument(parms, 4), IntegerArgument(parms, 5)};
    requestField<TIntegerAttribute>(
        request.handle,
        [&] {
            return std::make_unique<TIntegerAttribute>(request.handle, request.caption,
                request.value, request.format, request.helpContext);
        },
        [&](TIntegerAttribute &field) { request.Update(field); });
}

void ReqIntegerFieldMM(TBasicParser &, TProcParms &parms)
{
    const TIntegerRequest request {TextArgument(parms, 1), TextArgument(parms, 2),
        IntegerArgument(parms, 3), TextArgument(parms, 4), IntegerArgument(parms, 7)};
    // The format stands fourth, so the limits are 5 and 6 here and not 4 and 5 as for real fields.
    const int minimum = IntegerArgument(parms, 5);
    const int maximum = IntegerArgument(parms, 6);
    requestField<TIntegerAttributeMinMax>(
        request.handle,
        [&] {
            return std::make_unique<TIntegerAttributeMinMax>(request.handle, request.caption,
                request.value, request.format, minimum, maximum, request.helpContext);
        },
        [&](TIntegerAttributeMinMax &field) {
            request.Update(field);
            field.Minimum = minimum;
            field.Maximum = maximum;
        });
}

void ReqStringField(TBasicParser &, TProcParms &parms)
{
    const QString handle = TextArgument(parms, 1);
    const QString caption = TextArgument(parms, 2);
    const QString value = TextArgument(parms, 3);
    const int length = IntegerArgument(parms, 4);
    const int helpContext = IntegerArgument(parms, 5);
    requestField<TStringAttribute>(
        handle,
        [&] {
            return std::make_unique<TStringAttribute>(handle, caption, value, length, helpContext);
        },
        [&](TStringAttribute &field) {
            field.SetValue(value);
            field.Caption = caption.left(255);
            field.SetCharCount(length);
            field.HelpContext = helpContext;
        });
}

void ReqRadioOption(TBasicParser &, TProcParms &parms)
{
    requestOption<TRadioAttribute>(parms);
}

void ReqOption(TBasicParser &engine, TProcParms &parms)
{
    ReqRadioOption(engine, parms);
}

void ReqComboOption(TBasicParser &, TProcParms &parms)
{
    requestOption<TComboAttribute>(parms);
}

void ReqBoolOption(TBasicParser &, TProcParms &parms)
{
    const QString handle = TextArgument(parms, 1);
    const QString caption = TextArgument(parms, 2);
    const bool value = parms.GetParameter(3).GetAsBoolean();
    const int helpContext = IntegerArgument(parms, 4);
    requestField<TBooleanAttribute>(
        handle,
        [&] { return std::make_unique<TBooleanAttribute>(handle, caption, value, helpContext); },
        [&](TBooleanAttribute &field) {
            field.Caption = caption.left(255);
            // SetValue takes text, so the Boolean goes in as one of two fixed words.
            field.SetValue(QLatin1String(value ? "True" : "False"));
            field.HelpContext = helpContext;
        });
}

void ReqTextOut(TBasicParser &, TProcParms &parms)
{
    const QString handle = TextArgument(parms, 1);
    const QString text = TextArgument(parms, 2);
    const int alignment = IntegerArgument(parms, 3);
    const bool bold = parms.GetParameter(4).GetAsBoolean();
    // TAttribute matches an attribute of whatever class, so the text is replaced whichever class
    // holds the handle; alignment and bold count only when the attribute is made.
    requestField<TAttribute>(
        handle, [&] { return std::make_unique<TTextAttribute>(handle, text, alignment, bold); },
        [&](TAttribute &attribute) { attribute.Caption = text.left(255); });
}

void CommitFloat(TBasicParser &, TProcParms &parms)
{
    const QString handle = TextArgument(parms, 1);
    const double value = realArgument(parms, 2);
    // Fixed values are given no caption or help context, so a second commit changes only the
    // value.
    requestField<TImmutableFloatAttribute>(
        handle, [&] { return std::make_unique<TImmutableFloatAttribute>(handle, value); },
        [&](TImmutableFloatAttribute &field) { field.SetFloat(value); });
}

void CommitInteger(TBasicParser &, TProcParms &parms)
{
    const QString handle = TextArgument(parms, 1);
    const int value = IntegerArgument(parms, 2);
    requestField<TImmutableIntegerAttribute>(
        handle, [&] { return std::make_unique<TImmutableIntegerAttribute>(handle, value); },
        [&](TImmutableIntegerAttribute &field) { field.SetInteger(value); });
}

void CommitString(TBasicParser &, TProcParms &parms)
{
    const QString handle = TextArgument(parms, 1);
    const QString value = TextArgument(parms, 2);
    requestField<TImmutableStringAttribute>(
        handle, [&] { return std::make_unique<TImmutableStringAttribute>(handle, value); },
        [&](TImmutableStringAttribute &field) { field.SetValue(value); });
}

void DocumentSensor(TBasicParser &, TProcParms &parms)
{
    const QString text = TextArgument(parms, 1);
    if (Duplicating()) {
        ClearStatus();
        return;
    }
    // The comparison ignores case, so Allocate and ALLOCATE both count.
    const bool allocating = session().Interpreter().CurrentProcedure.compare(
                                QLatin1String("allocate"), Qt::CaseInsensitive)
        == 0;
    // No handle is looked up, so a second call asks for a second attribute and does not refresh
    // the first.
    kzPlugin::AddAttribute(std::make_unique<TDocumentationAttribute>(text,
        allocating ? TDocumentationAttribute::WrittenDuringAllocate
                   : TDocumentationAttribute::WrittenOutsideAllocate));
    kzPlugin::CheckStatus();
}

void FieldDisable(TBasicParser &, TProcParms &parms)
{
    enableField(parms, false);
}

void FieldEnable(TBasicParser &, TProcParms &parms)
{
    enableField(parms, true);
}

void getLastChangedHandle(TBasicParser &, TProcParms &parms)
{
    const TKzSensorEditor *editor = session().SensorEditor;
    SetTextResult(parms, editor ? editor->GetLastChangedHandle() : QString());
}

void ChangeMuxInteger(TBasicParser &, TProcParms &parms)
{
    const QString handle = TextArgument(parms, 1);
    const int value = IntegerArgument(parms, 2);
    const TDatalogger *datalogger = session().CurrentDatalogger;
    if (!datalogger)
        return;
    for (const auto &sensor : datalogger->Sensors) {
        // Ordinary sensors are passed over even if they hold the handle.
        if (!sensor->IsDeviceEntry())
            continue;
        if (TAttribute *attribute = sensor->Attributes.FindByHandle(handle)) {
            attribute->SetValue(QString::number(value));
            // The first device entry with the handle takes the value, so a later one with the same
            // handle keeps its own.
            return;
        }
    }
}

void DisplayWarning(TBasicParser &, TProcParms &parms)
{
    const QString warning = TextArgument(parms, 1);
    if (!Duplicating()) {
        // Both guards live until the box has closed and end in reverse order, the wait first and
        // the arrow last.
        const TArrowCursor arrow;
        const Kzscript::TUserWait waiting;
        session().ShowMessage(warning, TMessageBox::MB_OK | TMessageBox::MB_ICONEXCLAMATION);
    }
    ClearStatus();
}

void OverRideMsg(TBasicParser &, TProcParms &parms)
{
    // Cut to 255 characters; the status is left alone, so one set earlier still stands.
    session().ScriptApi.OverrideMessage = TextArgument(parms, 1).left(255);
}

void Beep(TBasicParser &, TProcParms &parms)
{
    if (!Duplicating()) {
        // Without a window the call is silent but still succeeds.
        if (TKzWindow *window = session().Window())
            window->Beep();
    }
    ClearStatus();
    // Declared as a function: the script reads a defined value, not what an earlier call left.
    parms.Result().SetAsInteger(0);
}

void Stop(TBasicParser &engine, TProcParms &)
{
    TKzSession &current = session();
    // With procedure allocate and file /a/b.txt the message is text 81 followed by "allocate in
    // b.txt": fileName drops the folders.
    SetStatus(18,
        kzmsg::LoadMessage(81) + QLatin1Char(' ') + current.Interpreter().CurrentProcedure
            + QStringLiteral(" in ") + QFileInfo(current.ScriptApi.CurrentFile).fileName());
    // The status is set before the stop, so it is in place by the time the parser ends the run.
    engine.Stop();
}

} // namespace kzApi
