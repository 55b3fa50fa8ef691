/*
 * Runs the login dialog against a temporary login file and checks how the server list, the
 * remembered login and the connection state shape its fields and its result. The fixture writes
 * the file and collects message box texts in a list, so a box does not block a test. Most tests
 * give the dialog a connection, load the file, then act on the open form from a function run
 * inside the modal loop. Connections go to a port that refuses them or to a fake server.
 */
#include "controls/VmrSecurityDialog.h"

#include "messaging/server/ServerConnection.h"
#include "messaging/transport/SockConnection.h"
#include "platform/MessageBox.h"
#include "tests/support/FakeServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class LoginDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Answers Ok at once and keeps the text. The hook is static and captures this fixture, so
        // TearDown has to clear it before the fixture is destroyed.
        TMessageBox::AnswerHook = [this](const TMessageBox::Request &request) {
            messages << request.text;
            return QMessageBox::Ok;
        };
        // The local QFile closes when SetUp returns, which puts the content on disk before a test
        // loads it. Only the first server has a user name and password.
        QFile file(loginFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<login><server name=\"alpha:7000\"><username>ann</username>"
                   "<password>EE83FC954FFB38C4</password></server>"
                   "<server name=\"beta\"/><server name=\"localhost\"/></login>");
    }
    void TearDown() override { TMessageBox::AnswerHook = nullptr; }

    // Runs the dialog modally and acts on it once it shows.
    bool execute(TVMRSecurityDialog &dialog, const std::function<void(TFormSecurityDialog &)> &act)
    {
        // Queued before Execute, the zero timer fires once the modal loop runs, when the form is
        // up. It holds references to this call's arguments, so use this helper only where Execute
        // will really open the dialog and block.
        QTimer::singleShot(0, [&] {
            act(*dialog.form());
            // A form left open by act would keep Execute from returning. If act has already closed
            // it, the result it was closed with stands.
            if (dialog.form()->isVisible())
                dialog.form()->reject();
        });
        return dialog.Execute(true);
    }

    // Must stay above loginFile, whose initialiser calls dir.file(); members are initialised in
    // the order of declaration.
    TempDir dir;
    QString loginFile = dir.file("Login.xml");
    QStringList messages;
};

} // namespace

TEST_F(LoginDialog, ChoosingAServerFillsTheRememberedFields)
{
    TServerConnection connection;
    TVMRSecurityDialog dialog;
    dialog.ServerConnection = &connection;
    dialog.setLoginFilename(loginFile);
    dialog.loadLoginInfo();
    // The first server in the file supplies the login, with its name split at the colon:
    // "alpha:7000" becomes host alpha and port 7000.
    EXPECT_EQ(dialog.host, "alpha");
    EXPECT_EQ(dialog.port, 7000);
    EXPECT_EQ(dialog.password, "secret");

    execute(dialog, [](TFormSecurityDialog &form) {
        // A failed ASSERT leaves only this lambda; execute still rejects the form afterwards, so
        // the test does not hang.
        ASSERT_EQ(form.cbServers->count(), 3);
        EXPECT_EQ(form.cbServers->itemText(0), "alpha:7000");
        EXPECT_EQ(form.EditUserName->text(), "ann");
        EXPECT_EQ(form.EditPassword->text(), "secret");
        EXPECT_TRUE(form.cbRemember->isChecked());
        EXPECT_TRUE(form.windowTitle().endsWith(" - Login To Server"));

        // Beta has no stored login, so alpha's must not linger in the fields. A typed name that is
        // not in the list, such as gamma below, clears them too.
        form.cbServers->setCurrentIndex(1);
        EXPECT_EQ(form.EditUserName->text(), QString());
        EXPECT_FALSE(form.cbRemember->isChecked());
        form.cbServers->setCurrentIndex(0);
        EXPECT_EQ(form.EditPassword->text(), "secret");

        form.cbServers->setEditText("gamma");
        EXPECT_EQ(form.EditUserName->text(), QString());
        EXPECT_FALSE(form.cbRemember->isChecked());
        // The space is dropped as it is typed, so " x" after "gamma" gives "gammax".
        QTest::keyClicks(form.cbServers->lineEdit(), " x");
        EXPECT_EQ(form.cbServers->currentText(), "gammax");

        // Automatic login depends on a remembered login, so ticking it ticks Remember and locks it
        // until Automatic is cleared.
        form.cbAutomatic->setChecked(true);
        EXPECT_TRUE(form.cbRemember->isChecked());
        EXPECT_FALSE(form.cbRemember->isEnabled());
        form.cbAutomatic->setChecked(false);
        EXPECT_TRUE(form.cbRemember->isEnabled());
    });
}

TEST_F(LoginDialog, OkChecksTheServerThenConnectsAndRemembers)
{
    TServerConnection connection;
    TVMRSecurityDialog dialog;
    dialog.ServerConnection = &connection;
    dialog.setLoginFilename(loginFile);
    dialog.loadLoginInfo();
    const bool accepted = execute(dialog, [&](TFormSecurityDialog &form) {
        form.cbServers->setEditText("");
        form.BtnOK->click();
        EXPECT_EQ(messages, QStringList({"Enter a Server Name"}));
        // The port part is not a number, so a second message appears and no connection is started.
        form.cbServers->setEditText("delta:70x");
        form.BtnOK->click();
        EXPECT_EQ(messages.size(), 2);
        EXPECT_FALSE(form.isConnecting());

        // Well formed, but the connection is refused, so the form can be watched going busy and
        // then idle again.
        form.cbServers->setEditText("127.0.0.1:1");
        form.EditUserName->setText("zed");
        form.EditPassword->setText("pw 1");
        form.cbRemember->setChecked(true);
        form.BtnOK->click();
        EXPECT_EQ(connection.Host(), "127.0.0.1");
        EXPECT_EQ(connection.Port(), 1);
        EXPECT_EQ(connection.Username(), "zed");
        EXPECT_EQ(connection.Password(), "pw 1");
        EXPECT_TRUE(form.isConnecting());
        EXPECT_TRUE(form.windowTitle().endsWith(" - Logging in. Please wait."));
        EXPECT_FALSE(form.BtnOK->isEnabled());
        EXPECT_FALSE(form.cbServers->isEnabled());

        // The refused connection brings the dialog back to idle; it stays open.
        EXPECT_TRUE(waitFor([&] { return !form.isConnecting(); }, 10000));
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(form.BtnOK->isEnabled());

        // Status changes are fed in by hand from here on, so both outcomes can be played without a
        // server.
        form.ObserverNotify(&connection, sccConnectionStatus, int(sc_Connecting));
        EXPECT_TRUE(form.isConnecting());
        // While connecting, Cancel ends only the attempt: the form goes idle and stays open. The
        // scConnected status then closes it as accepted.
        form.BtnCancel->click();
        EXPECT_FALSE(form.isConnecting());
        EXPECT_TRUE(form.isVisible());
        form.ObserverNotify(&connection, sccConnectionStatus, int(scConnected));
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_TRUE(accepted);
    // Still the two messages from the bad names: the refused connection did not raise a box of its
    // own.
    EXPECT_EQ(messages.size(), 2);

    TLoginInfo stored;
    EXPECT_TRUE(stored.load(loginFile).isEmpty());
    // The three servers from the file plus the new one, which goes to the front and moves alpha
    // from index 0 to 1.
    ASSERT_EQ(stored.Servers.size(), 4);
    EXPECT_EQ(stored.Servers[0].serverName(), "127.0.0.1:1");
    EXPECT_EQ(stored.Servers[0].password, "pw 1");
    EXPECT_EQ(stored.Servers[1].serverName(), "alpha:7000");
}

TEST_F(LoginDialog, ForcedLocalHostComesFirstAndCannotBeChanged)
{
    TServerConnection connection;
    TVMRSecurityDialog dialog;
    dialog.ServerConnection = &connection;
    dialog.ForceLocalHost = true;
    dialog.ShowNoSecurityText = false;
    // Forced mode is set on both the dialog and its form before loading, so that the choice of
    // server already follows it. The file lists localhost third, yet it is the one picked.
    dialog.form()->setForceLocalHost(true);
    dialog.setLoginFilename(loginFile);
    dialog.loadLoginInfo();
    EXPECT_EQ(dialog.host, "localhost");
    EXPECT_FALSE(dialog.autoLogin);
    execute(dialog, [](TFormSecurityDialog &form) {
        EXPECT_EQ(form.cbServers->currentText(), "localhost");
        EXPECT_FALSE(form.cbServers->isEnabled());
        // Checked inside execute because isVisible is false for any child of a hidden form, which
        // would make this pass without proving a thing.
        EXPECT_FALSE(form.LblNoSecurity->isVisible());
    });
}

TEST_F(LoginDialog, ExecuteNeedsAConnectionAndLogsInAtOnceWhenAutomatic)
{
    TVMRSecurityDialog dialog;
    // Called directly, not through execute: with no connection it returns without a modal loop,
    // and the helper's timer would be left waiting.
    EXPECT_FALSE(dialog.Execute(true));

    TServerConnection connection;
    connection.setAutoReconnect(true);
    dialog.ServerConnection = &connection;
    dialog.autoLogin = true;
    dialog.host = "127.0.0.1";
    dialog.port = 1;
    // With autoLogin set and no forced display, the form stays hidden. The result is true although
    // port 1 refuses connections, so it does not mean that the login succeeded.
    EXPECT_TRUE(dialog.Execute(false));
    EXPECT_FALSE(dialog.form()->isVisible());
    EXPECT_EQ(connection.Port(), 1);
    EXPECT_TRUE(connection.AutoReconnect());
    connection.CancelConnection();
}

TEST_F(LoginDialog, ABrokenLoginFileIsReported)
{
    QFile file(loginFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Replaces the fixture's good file with one whose login element is not closed. Servers read
    // before the error are kept, but alpha with port 0 is passed over, so beta becomes the host.
    file.write("<login><server name=\"alpha:0\"/><server name=\"beta\"/>");
    file.close();
    TVMRSecurityDialog dialog;
    dialog.setLoginFilename(loginFile);
    dialog.loadLoginInfo();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Error loading " + loginFile + ". "))
        << messages[0].toStdString();
    EXPECT_EQ(dialog.host, "beta");
}

TEST_F(LoginDialog, LogsOnThroughTheConnectionAndClosesOnceLoggedOn)
{
    FakeServer server;
    {
        // This inner block destroys the dialog first and the connection second, so that the thread
        // count can be checked after both are gone.
        TServerConnection connection;
        connection.setAutoLogin(true);
        TServerController::instance()->setSocketTimings({100, 500});
        TVMRSecurityDialog dialog;
        dialog.ServerConnection = &connection;
        dialog.setLoginFilename(loginFile);
        dialog.loadLoginInfo();
        const QString name = QStringLiteral("127.0.0.1:%1").arg(server.port());
        bool wasClosed = false;
        const bool accepted = execute(dialog, [&](TFormSecurityDialog &form) {
            EXPECT_FALSE(connection.AutoLogin()); // off while the dialog decides
            form.cbServers->setEditText(name);
            form.EditUserName->setText("ann");
            form.EditPassword->setText("secret");
            form.BtnOK->click();
            // Waits inside the modal loop for the login to close the form. On a timeout execute
            // rejects it, and both wasClosed and accepted come out false.
            wasClosed = waitFor([&] { return !form.isVisible(); }, 5000);
        });
        EXPECT_TRUE(wasClosed);
        EXPECT_TRUE(accepted);
        EXPECT_TRUE(connection.GetConnected());
        EXPECT_EQ(connection.Username(), "ann");
        EXPECT_TRUE(connection.AutoLogin()); // given back
        EXPECT_FALSE(dialog.form()->isConnecting());
        TLoginInfo stored;
        stored.load(loginFile);
        // value(0) yields a default entry if nothing was stored, so the comparison fails cleanly
        // where an index would be out of range.
        EXPECT_EQ(stored.Servers.value(0).serverName(), name);
    }
    // Socket threads may end a little after their connection, so the count is polled and not read
    // once.
    EXPECT_TRUE(waitFor([] { return TSockConnection::liveThreadCount() == 0; }, 5000));
}

TEST_F(LoginDialog, RendersTheFieldsAndTheNote)
{
    TVMRSecurityDialog dialog;
    dialog.setLoginFilename(loginFile);
    dialog.loadLoginInfo();
    TFormSecurityDialog &form = *dialog.form();
    form.show();
    // The note's height is the reference: hiding it must shrink the form, and showing it again
    // must restore the same height.
    const int withNote = form.height();
    form.setShowNoSecurityText(false);
    EXPECT_LT(form.height(), withNote);
    form.setShowNoSecurityText(true);
    EXPECT_EQ(form.height(), withNote);

    const QImage image = form.grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    ASSERT_EQ(image.size(), form.size() * ratio);
    // Dark pixels of text inside a widget's area.
    const auto inked = [&](const QWidget *widget) {
        // Widget geometry is in logical pixels but the image is in device pixels, so position and
        // size are scaled: at a ratio of 2, a 100 by 20 field covers 200 by 40.
        const QRect area(widget->mapTo(&form, QPoint(0, 0)) * ratio, widget->size() * ratio);
        const QImage part = image.copy(area);
        int dark = 0;
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x)
                dark += qGray(part.pixel(x, y)) < 100;
        return dark;
    };
    EXPECT_GT(inked(form.EditPassword), 10); // the remembered password shows as dots
    EXPECT_GT(inked(form.LblNoSecurity), 50);
    EXPECT_GT(form.LblNoSecurity->y(), form.cbAutomatic->y());
    EXPECT_EQ(form.EditPassword->text(), "secret");
}
