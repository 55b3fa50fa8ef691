/*
 * Tests of the wizard build on this fixture, which sets the wizard between an owner window and the
 * base fixture's connection. SetUp ends only when the data a run needs has come in, so start() can
 * be called at once. The choose helpers act on the wizard's lists as a user's click would, and
 * each ending of a run is gathered in closes for the test to compare.
 */
#pragma once
// The station set-up wizard on its owner window against the stand-in server, with the
// wizard's components connected and the network map and its device relations in.
#include "tests/tools/ToolsFixture.h"

#include "client/netmap/VmrNetworkMap.h"
#include "client/server/ServerSettings.h"
#include "client/settings/DeviceSettings.h"
#include "tools/wizard/FormZephWizard.h"
#include "tools/wizard/ZephWizardDialog.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

class WizardFixture : public ToolsFixture
{
protected:
    void SetUp() override
    {
        ToolsFixture::SetUp();
        owner.emplace();
        dialog.emplace(&*owner);
        dialog->SetServerConnection(&*connection);
        dialog->OnWizardClose = [this](QObject *, const QString &station, TZephCloseAction action) {
            closes.append({station, action});
        };
        connection->Connect();
        ASSERT_TRUE(waitFor([&] {
            // The form and its components are there before any run. The type list is waited for as
            // well, since chooseType looks its entry up there.
            return form()->ServerSettings()->Server() && form()->NetworkMap()->DeviceRelationMap()
                && form()->NetworkMap()->Count() > 0 && form()->ListBoxLgrType->count() > 0;
        }));
    }
    void TearDown() override
    {
        // The dialog was built on the owner window and uses the connection, so it goes before
        // both.
        dialog.reset();
        owner.reset();
        ToolsFixture::TearDown();
    }

    TFormZephWizard *form() { return dialog->form(); }

    // Starts a run and waits for the window.
    testing::AssertionResult start(TComPathTask task, const QString &station = QString())
    {
        dialog->Execute(task, home.path(), station);
        return waitFor([&] { return form()->isVisible(); });
    }

    void chooseType(TDeviceTypeId type)
    {
        QListWidget *list = form()->ListBoxLgrType;
        for (int row = 0; row < list->count(); ++row)
            if (list->item(row)->data(Qt::UserRole).toInt() == type) {
                list->setCurrentRow(row);
                // Setting the row from code is not a click, so the signal is emitted by hand.
                emit list->itemClicked(list->item(row));
                return;
            }
        ADD_FAILURE() << "no type " << type;
    }

    void chooseConnection(TComType type)
    {
        const auto found
            = form()->ListBoxConnection->findItems(ComTypeToStr(type), Qt::MatchExactly);
        // Stops before first() is called on an empty result.
        ASSERT_FALSE(found.isEmpty()) << ComTypeToStr(type).toStdString();
        form()->ListBoxConnection->setCurrentItem(found.first());
        emit form()->ListBoxConnection->itemClicked(found.first());
    }

    struct Close
    {
        QString station;
        TZephCloseAction action;
        bool operator==(const Close &) const = default;
    };

    std::optional<QWidget> owner;
    std::optional<TZephWizardDialog> dialog;
    QList<Close> closes;
};
