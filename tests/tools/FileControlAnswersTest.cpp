// File control against a scripted server that lists what the stand-in never holds: files whose
// names lead out of the folder the user retrieves into.
#include "tests/client/FakeServerFixture.h"

#include "platform/CommonDialogs.h"
#include "platform/MessageBox.h"
#include "tools/filecontrol/FileControlDialog.h"
#include "tools/filecontrol/FileControlForm.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QTreeWidget>

namespace {

constexpr quint32 FilesEnumerateCmd = 290;
constexpr quint32 FilesEnumerateAck = 291;
constexpr quint32 FileReceiveCmd = 295;
constexpr quint32 FileReceiveAck = 296;

const QStringList Unsafe = {"../x", "..", "a\\b"};

class FileControlAnswersTest : public FakeServerFixture
{
protected:
    void SetUp() override
    {
        serveMap({{ldiComPort, 1, "COM1", 0}, {ldiQL95, 2, "L1", 1}});
        // The station lists one plain file beside the unsafe names, without attributes.
        server.on(FilesEnumerateCmd, [](const FakeFrame &request) {
            TVmrStream list;
            list.appendUInt4(1);
            list.appendUInt4(quint32(Unsafe.size() + 1));
            for (const QString &name : Unsafe + QStringList {"good.dat"}) {
                list.appendAsciiString("CPU:" + name);
                list.appendUInt4(0);
            }
            return std::vector<FakeFrame> {answer(request, FilesEnumerateAck, list.data())};
        });
        // Every file arrives whole in one fragment.
        server.on(FileReceiveCmd, [](const FakeFrame &request) {
            TVmrStream fragment;
            fragment.appendUInt4(1);
            fragment.appendByteArray(QByteArray("payload"));
            return std::vector<FakeFrame> {answer(request, FileReceiveAck, fragment.data())};
        });
        TMessageBox::AnswerHook = [this](const TMessageBox::Request &request) {
            boxes.append(request.text);
            return QMessageBox::Ok;
        };
        // The save dialog is accepted with the name it proposes.
        TCommonDialogs::FileAnswerHook
            = [](const TCommonDialogs::FileRequest &request) { return request.folder; };
        ASSERT_TRUE(QDir(work.path()).mkdir("chosen"));
        dialog.SetServerConnection(&connection);
        dialog.SetWorkDir(chosen());
        connection.Connect();
    }
    void TearDown() override
    {
        delete dialog.form();
        FakeServerFixture::TearDown();
        TCommonDialogs::FileAnswerHook = nullptr;
        TMessageBox::AnswerHook = nullptr;
    }

    QString chosen() const { return work.file("chosen"); }
    TFormFileControl &open()
    {
        dialog.Execute("L1", ldiQL95);
        TFormFileControl &form = *dialog.form();
        EXPECT_TRUE(waitFor([&] { return form.FileList->topLevelItemCount() == 4; }, 10000));
        return form;
    }
    // Every file below the folder the user chose and the folder above it, by path.
    QStringList filesAround() const
    {
        QStringList found;
        QDirIterator it(work.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(QDir(work.path()).relativeFilePath(it.next()));
        found.sort();
        return found;
    }

    TFileControlDialog dialog;
    QStringList boxes;
};

// Through the save dialog for one file and into a folder for several, a name that is not one
// plain file name is refused with a message naming it and nothing of it is written anywhere; the
// plain name beside them still arrives.
TEST_F(FileControlAnswersTest, ARetrievedFileNeverLandsOutsideTheChosenFolder)
{
    TFormFileControl &form = open();
    const struct
    {
        QStringList selected;
        bool intoFolder;
        QStringList written;
    } cases[] = {
        {{"../x"}, false, {}},
        {{".."}, false, {}},
        {Unsafe + QStringList {"good.dat"}, true, {"chosen/good.dat"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.selected.join(' ').toStdString());
        boxes.clear();
        QFile::remove(work.file("chosen/good.dat"));
        form.SelectFiles(c.selected);
        if (c.intoFolder)
            form.RetrieveToFolder(chosen());
        else
            form.BtnRetrieve->trigger();
        ASSERT_TRUE(waitFor([&] { return !form.Busy(); }));
        EXPECT_EQ(filesAround(), c.written);
        QStringList told;
        for (const QString &name : c.selected)
            if (name != "good.dat")
                told.append("The file \"" + name
                    + "\" is not retrieved: the name the datalogger reports for it is not a "
                      "plain file name and could lead outside the chosen folder.");
        // Into a folder the names are checked from the last to the first.
        if (c.intoFolder)
            std::reverse(told.begin(), told.end());
        EXPECT_EQ(boxes, told);
    }
    EXPECT_EQ(server.receivedCount(FileReceiveCmd), 1);
}

} // namespace
