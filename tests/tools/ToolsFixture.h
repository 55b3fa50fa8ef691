#pragma once
// The stand-in server with the program's connection (see StandInFixture), message boxes answered
// by the test and recorded, and local files in the test's own folder.
#include "messaging/wire/TessaroDevice.h"
#include "platform/MessageBox.h"
#include "tests/client/StandInFixture.h"

#include <QDialog>
#include <QFile>
#include <QTimer>

class ToolsFixture : public StandInFixture
{
protected:
    void SetUp() override
    {
        StandInFixture::SetUp();
        TMessageBox::AnswerHook = [this](const TMessageBox::Request &request) {
            boxes.append(request.text);
            for (const QString &refused : refuse)
                if (request.text.contains(refused))
                    return QMessageBox::No;
            return request.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
        };
    }
    void TearDown() override
    {
        // Stopping the server closes the windows' own connections, which may say so in a box:
        // the hook still answers those, or the test would wait on a modal box for ever.
        StandInFixture::TearDown();
        TMessageBox::AnswerHook = nullptr;
    }

    QString local(const QString &name, const QByteArray &contents)
    {
        QFile file(home.file(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return file.fileName();
    }
    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A logger of the type joins the network behind the IP port.
    void addLogger(TDeviceTypeId type, const QString &name)
    {
        ASSERT_EQ(server.state().editNetwork(server.state().network().version(),
                      [&](commserver::TSimNetwork &network) {
                          return network.addDevice(9, "IPPort_1",
                              commserver::TSimNetwork::LastChildOfAnchor, type, name);
                      }),
            commserver::TSimNetwork::Done);
    }
    qsizetype boxesWith(const QString &text) const
    {
        qsizetype count = 0;
        for (const QString &box : boxes)
            count += box.contains(text) ? 1 : 0;
        return count;
    }

    // Once the modal window shows, act on it (its own event loop is running then).
    static void whenShown(QDialog *dialog, const std::function<void()> &act)
    {
        auto *timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, dialog, act] {
            if (!dialog->isVisible())
                return;
            timer->stop();
            timer->deleteLater();
            act();
        });
        timer->start();
    }

    TempDir home;
    QStringList boxes;
    // Message boxes holding one of these texts are answered No.
    QStringList refuse;
};
