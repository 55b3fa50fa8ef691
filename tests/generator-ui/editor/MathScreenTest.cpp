// "Expressions": the check through the translator (Pelmic) and through the precompiler (Tarbasic)
// with the message and the caret it leaves, OK only after a clean check, and Cancel putting back
// the calculations and the input locations, also those a check made.
#include "generator-ui/editor/MathScreen.h"
#include "model/Kzmisc.h"
#include "model/generate/TarbasicProgram.h"
#include "model/measurements/EditableAttribute.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "tests/model/generate/GeneratorFixture.h"
#include "tests/support/StallWatchdog.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

class MathScreenTest : public GeneratorFixture
{
protected:
    void SetUp() override
    {
        Registry::setRootFolder(dir.file(QStringLiteral("registry")));
        GeneratorFixture::SetUp();
        program->InLocs().GetOrAdd(QStringLiteral("TempC"));
        TMessageBox::AnswerHook = [this](const TMessageBox::Request &request) {
            messages << request.text;
            return QMessageBox::Ok;
        };
    }
    void TearDown() override
    {
        TMessageBox::AnswerHook = nullptr;
        qunsetenv("ORVANE_PRECOMPILER_FAULT");
        GeneratorFixture::TearDown();
        Registry::setRootFolder(QString());
    }

    TSensor &calculation(const QStringList &expressions)
    {
        addCalculation(expressions);
        return *datalogger->Sensors.back();
    }

    // Runs the screen on the entry; while it shows, the steps run in turn and end it.
    bool run(TSensor &entry, const std::function<void()> &steps)
    {
        QTimer::singleShot(0, &screen, [this, steps] {
            steps();
            // A failed step must not leave the test waiting.
            if (screen.isVisible())
                screen.reject();
        });
        return screen.Execute(entry);
    }

    static QStringList expressions(const TSensor &entry)
    {
        QStringList lines;
        for (int index = 0; index < entry.Attributes.Count(); ++index) {
            const TAttribute *attribute = entry.Attributes.GetItem(index);
            if (dynamic_cast<const TExpressionAttribute *>(attribute))
                lines << attribute->Handle + ':' + attribute->GetValue();
        }
        return lines;
    }

    QStringList locations() const
    {
        QStringList names;
        for (const auto &location : program->InLocs().Entries())
            names << QStringLiteral("%1=%2/%3/%4")
                         .arg(location->Number())
                         .arg(location->GetName())
                         .arg(location->Flags)
                         .arg(location->ReferenceCount);
        return names;
    }

    // The editor's text, a check, and where the caret stands then as "line:column".
    QString check(const QString &text)
    {
        screen.editor->setPlainText(text);
        screen.editor->moveCursor(QTextCursor::End);
        messages.clear();
        screen.Check->click();
        const QTextCursor caret = screen.editor->textCursor();
        return QStringLiteral("%1:%2")
            .arg(caret.blockNumber() + 1)
            .arg(caret.positionInBlock() + 1);
    }

    TMathScreen screen;
    QStringList messages;
};

TEST_F(MathScreenTest, PelmicErrorsNameTheLineAndPutTheCaretOnIt)
{
    struct Case
    {
        const char *text;
        int message; // 0: clean
        int line;
    };
    const QString longSum = QString("1+").repeated(125) + "1";
    const Case cases[] = {
        {"TempF = (TempC * 1.8) + 32", 0, 0},
        // Comments and empty lines are no expressions, yet they count as lines.
        {"; just a note\n\nx = undefined + 1", 53, 3},
        {"x = sin(TempC)", 35, 1},
        {"x = (TempC\ny = 1", 29, 1},
        {"x = TempC MOD TempC", 48, 1},
        // "_" continues a line on the next; ending the last line it is dropped.
        {"a = TempC + _\n    1", 0, 0},
        {"b = TempC * 2 _", 0, 0},
        {"c = TempC * 2 _\n\n; done", 0, 0},
        // A remark inside a line going on is passed over, of either kind.
        {"e = TempC * 2 _\n; note\n' more\n+ 1", 0, 0},
        {"f = TempC * 2 _\n' note\n+ (1\ng = 1", 29, 3},
    };
    TSensor &entry = calculation({});
    run(entry, [&] {
        for (const Case &tried : cases) {
            SCOPED_TRACE(tried.text);
            const QString caret = check(QString::fromLatin1(tried.text));
            if (tried.message == 0) {
                EXPECT_EQ(messages, QStringList({"No errors detected"}));
                continue;
            }
            EXPECT_EQ(messages,
                QStringList(
                    {kzmsg::LoadMessage(tried.message) + ", line " + QString::number(tried.line)}));
            EXPECT_TRUE(caret.startsWith(QString::number(tried.line) + ':')) << caret.toStdString();
            EXPECT_TRUE(screen.editor->hasFocus() || !screen.isActiveWindow());
        }
        // More than 255 characters joined: message 52 at the line that made it too long.
        const QString caret = check("d = TempC + _\n" + longSum + "_\n+ 1");
        EXPECT_EQ(messages, QStringList({kzmsg::LoadMessage(52) + ", line 2"}));
        EXPECT_EQ(caret, "2:1");
        screen.CancelBtn->click();
    });
}

TEST_F(MathScreenTest, OKTakesTheLinesOnlyAfterACleanCheck)
{
    TSensor &entry = calculation({"Old = 1 _", "+ 2"});
    bool stayedOpen = false;
    const bool accepted = run(entry, [&] {
        EXPECT_EQ(screen.editor->toPlainText(), "Old = 1 _\n+ 2\n");
        // The measurements include the calculations' own results, one for a calculation that
        // goes on in the next line.
        EXPECT_EQ(screen.InLocList->toPlainText(), "Old");
        screen.editor->setPlainText("x = (TempC\n; keep me\n\nTempF = TempC * 2");
        screen.OKBtn->click();
        stayedOpen = screen.isVisible();
        EXPECT_EQ(messages, QStringList({kzmsg::LoadMessage(29) + ", line 1"}));
        // As the user edits: the document knows it was changed.
        screen.editor->selectAll();
        screen.editor->insertPlainText("; keep me   \n\nTempF = TempC * 2\n");
        messages.clear();
        screen.OKBtn->click();
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(messages.isEmpty());
    // The comment is kept, not checked; blank lines are no expressions.
    EXPECT_EQ(
        expressions(entry), QStringList({"_987654321:; keep me", "_987654321:TempF = TempC * 2"}));
    EXPECT_NE(program->InLocs().NumberOf("TempF"), 0);
    EXPECT_TRUE(program->Modified);
}

// At the window's least size the lists beside the editor are narrow: their lines wrap there, so
// that no line hides its end behind a scroll bar.
TEST_F(MathScreenTest, TheListsBesideTheEditorShowEveryLineWholeAtTheLeastSize)
{
    TSensor &entry = calculation({"Old = 1"});
    run(entry, [&] {
        ASSERT_EQ(screen.size(), screen.minimumSize());
        for (const QPlainTextEdit *list : {screen.InLocList, screen.Functions}) {
            SCOPED_TRACE(list->objectName().toStdString());
            EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
        }
    });
}

TEST_F(MathScreenTest, CancelPutsBackTheLinesAndTheLocationsAsTheyWere)
{
    TSensor &entry = calculation({"Old = TempC", "; a note"});
    const QStringList before = locations();
    bool checkMadeLocations = false;
    const bool accepted = run(entry, [&] {
        check("New = TempC + 1\nNewer = New * 2");
        EXPECT_EQ(messages, QStringList({"No errors detected"}));
        checkMadeLocations = program->InLocs().NumberOf("Newer") != 0;
        EXPECT_EQ(screen.editor->toPlainText(), "New = TempC + 1\nNewer = New * 2");
        screen.CancelBtn->click();
    });
    EXPECT_FALSE(accepted);
    EXPECT_TRUE(checkMadeLocations);
    EXPECT_EQ(expressions(entry), QStringList({"expr:Old = TempC", "expr:; a note"}));
    EXPECT_EQ(locations(), before);
    EXPECT_FALSE(program->Modified);
}

// The translator gives a line it refuses a location all the same ("IfTempC" of "If TempC > 40
// Then"): once the user has written the lines anew, the program keeps the results of the lines
// taken and nothing of the refused ones, in its locations and in the labels it writes of them.
TEST_F(MathScreenTest, ALineTheCheckRefusedLeavesNothingOnceWrittenAnew)
{
    ASSERT_TRUE(QFile::copy(
        qEnvironmentVariable("ORVANE_BIN_DIR") + "/QL5TD.DLF", programFolder() + "QL5TD.DLF"));
    for (const char *definition : {"QL7X.DLF", "QL5TD.DLF"}) {
        SCOPED_TRACE(definition);
        openProgram(definition);
        program->InLocs().GetOrAdd("TempC");
        TSensor &entry = calculation({});
        const bool accepted = run(entry, [&] {
            check("Hot = TempC\nIf TempC > 40 Then\nHot = 2\nEndIf");
            EXPECT_EQ(messages, QStringList({kzmsg::LoadMessage(39) + ", line 2"}));
            check("Hot = TempC\nHot = 2\nEndIf");
            EXPECT_EQ(messages, QStringList({kzmsg::LoadMessage(39) + ", line 3"}));
            screen.editor->setPlainText("Hot = TempC\nHot = Hot * 2");
            messages.clear();
            screen.OKBtn->click();
        });
        EXPECT_TRUE(accepted) << messages.join('|').toStdString();
        EXPECT_NE(program->InLocs().NumberOf("Hot"), 0);
        for (const QString refused : {"IfTempC", "EndIf"})
            EXPECT_EQ(program->InLocs().NumberOf(refused), 0) << refused.toStdString();
        const QString labels = program->InLocs().SectionText(program->Filename);
        EXPECT_FALSE(labels.contains("If", Qt::CaseInsensitive)) << labels.toStdString();
    }
}

// The program counts as changed on any key released in the editor, on Cut and Paste, and on
// closing after edits, however the screen closes; looking alone changes nothing.
TEST_F(MathScreenTest, KeysCutPasteAndEditsMarkTheProgramModified)
{
    struct Case
    {
        const char *what;
        std::function<void()> act;
        bool modified;
    };
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"a key without a change", [&] { QTest::keyClick(screen.editor, Qt::Key_Right); }, true},
        {"cut",
            [&] {
                screen.editor->selectAll();
                screen.PopupCut->trigger();
            },
            true},
        {"paste", [&] { screen.PopupPaste->trigger(); }, true},
        {"an edit, then closing", [&] { screen.editor->insertPlainText("y = 2\n"); }, true},
    };
    TSensor &entry = calculation({"Old = 1"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        program->Modified = false;
        run(entry, [&] {
            c.act();
            screen.CancelBtn->click();
        });
        EXPECT_EQ(program->Modified, c.modified);
        EXPECT_EQ(expressions(entry), QStringList({"expr:Old = 1"}));
    }
}

class MathScreenTarbasic : public MathScreenTest
{
protected:
    void SetUp() override
    {
        MathScreenTest::SetUp();
        for (const char *file : {"QL1.DLF", "ql1comp1"})
            QFile::copy(
                qEnvironmentVariable("ORVANE_BIN_DIR") + '/' + file, programFolder() + file);
        openProgram("QL1.DLF");
        // A program's default output-table entry, which every Tarbasic program has.
        addSensor(scriptFile("default.plt", {"PROCEDURE allocate", "ENDPROC"}));
        datalogger->TarbasicPreComp = QStringLiteral("QL1COMP1.EXE");
    }

    // What a check leaves behind: its program and the precompiler's result.
    bool leftovers() const
    {
        return QFile::exists(dir.file("Test.TMP"))
            || QFile::exists(Kzmisc::UserDataFilePath("tarbasic.tmp"));
    }
};

TEST_F(MathScreenTarbasic, ThePrecompilerJudgesAndEveryRunThatCheckedNothingIsAnError)
{
    writeFile(programFolder() + "ql1comp8", {"no program"});
    struct Case
    {
        const char *name;
        const char *precompiler;
        const char *fault;
        QString message;
    };
    const Case cases[] = {
        {"clean", "QL1COMP1.EXE", "", "No errors detected"},
        {"missing", "QL1COMP9.EXE", "",
            kzmsg::FormatMessage(kzmsg::LoadMessage(104), programFolder() + "QL1COMP9.EXE")},
        {"none named", "", "", kzmsg::LoadMessage(105)},
        {"not startable", "ql1comp8", "",
            "Tarbasic precompiler (" + programFolder()
                + "ql1comp8) could not be started.  Unable to check syntax of the expressions."},
        {"crashed", "QL1COMP1.EXE", "crash",
            "Tarbasic precompiler (" + programFolder()
                + "ql1comp1) ended abnormally; the program was not checked."},
    };
    TSensor &entry = calculation({});
    run(entry, [&] {
        for (const Case &tried : cases) {
            SCOPED_TRACE(tried.name);
            datalogger->TarbasicPreComp = QString::fromLatin1(tried.precompiler);
            qputenv("ORVANE_PRECOMPILER_FAULT", tried.fault);
            const QString caret = check("x = 2 * 3\n\ny = 4");
            EXPECT_EQ(messages, QStringList({tried.message}));
            if (tried.message != "No errors detected") {
                EXPECT_EQ(caret, "1:1");
            }
            EXPECT_FALSE(leftovers());
        }
        qunsetenv("ORVANE_PRECOMPILER_FAULT");
        datalogger->TarbasicPreComp = QStringLiteral("QL1COMP1.EXE");
        // An error the precompiler finds is the text after the colon of its "line" line, with
        // the editor's line.
        EXPECT_EQ(check("y = 4\nx = (2 * 3"), "2:1");
        ASSERT_EQ(messages.size(), 1);
        EXPECT_FALSE(messages[0].startsWith(", line"));
        EXPECT_TRUE(messages[0].endsWith(", line 2")) << messages[0].toStdString();
        EXPECT_FALSE(messages[0].startsWith("Tarbasic precompiler"));
        EXPECT_FALSE(leftovers());
        // Only a clean check lets OK close the screen.
        messages.clear();
        screen.OKBtn->click();
        EXPECT_TRUE(screen.isVisible());
        EXPECT_EQ(messages.size(), 1);
        screen.CancelBtn->click();
    });
    // A check that made the assigned variables known leaves nothing after Cancel.
    EXPECT_EQ(program->InLocs().NumberOf("x"), 0);
}

// A remark of either kind between a line going on and the line it goes on in is passed over:
// the two lines make one calculation with one result. An error names the line the calculation it
// is in starts on.
TEST_F(MathScreenTarbasic, ARemarkInsideAContinuedLineIsPassedOver)
{
    const struct
    {
        const char *text;
        // The line named and the caret's line; 0: clean.
        int line;
    } cases[] = {
        {"T = T * 1.8 _\n' note\n+ 32", 0},
        {"T = T * 1.8 _\n; note\n+ 32", 0},
        {"; first\n\nT = T * 1.8 _\n' note\n+ 32\nx = (2 * 3", 6},
        {"' first\nT = (T * 1.8 _\n' note\n+ 32\nx = 1", 2},
    };
    TSensor &entry = calculation({});
    run(entry, [&] {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.text);
            const QString caret = check(c.text);
            if (c.line == 0) {
                EXPECT_EQ(messages.join('|').toStdString(), "No errors detected");
                QStringList results;
                entry.AddResultNames(results, false, false);
                EXPECT_EQ(results, QStringList({"T"}));
                continue;
            }
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].endsWith(", line " + QString::number(c.line)))
                << messages[0].toStdString();
            EXPECT_EQ(caret, QString("%1:1").arg(c.line));
        }
        screen.CancelBtn->click();
    });
}

TEST_F(MathScreenTarbasic, ALineDeletedBeforeOkIsDeclaredNowhere)
{
    auto probe = std::make_unique<TSensor>("TEMP.KZS", ++datalogger->NextSensorID);
    probe->Attributes.Add(std::make_unique<TVariableAttribute>("T", "T", "Air", "C", "AVG", 0));
    datalogger->Sensors.push_back(std::move(probe));
    TSensor &entry = calculation({});
    ASSERT_TRUE(run(entry, [&] {
        screen.editor->setPlainText("Good = 2\nBad = Good * 3\nAir = Air + Good");
        screen.OKBtn->click();
    }));
    ASSERT_NE(program->InLocs().NumberOf("Bad"), 0);
    // The deleted lines' results go, but for one that a measurement holds.
    ASSERT_TRUE(run(entry, [&] {
        screen.editor->setPlainText("Good = 2");
        screen.OKBtn->click();
    }));
    EXPECT_EQ(expressions(entry), QStringList({"_987654321:Good = 2"}));
    EXPECT_EQ(program->InLocs().NumberOf("Bad"), 0);
    EXPECT_NE(program->InLocs().NumberOf("Good"), 0);
    EXPECT_NE(program->InLocs().NumberOf("Air"), 0);
    EXPECT_FALSE(program->TarbasicProgram.MeasurementLabels.join('|').contains("Bad"));
    program->StoreInLocList();
    EXPECT_FALSE(program->InLocStringList.join('|').contains("Bad"));
}

TEST_F(MathScreenTarbasic, CommandLineTooLongIsAnError)
{
    // Quoted, the precompiler, the program and the result file pass 512 characters.
    const QString deep = dir.file(QString(205, 'd'));
    ASSERT_TRUE(QDir().mkpath(deep));
    ASSERT_TRUE(QFile::copy(programFolder() + "ql1comp1", deep + "/ql1comp1"));
    ASSERT_TRUE(
        Registry::writeString(Registry::LocalMachine, "SOFTWARE\\Velmorr", "QL1Compilers", deep));
    program->Filename = dir.file(QString(215, 'p') + ".KZW");
    TSensor &entry = calculation({});
    run(entry, [&] {
        check("x = 1");
        EXPECT_EQ(messages, QStringList({kzmsg::LoadMessage(108)}))
            << messages.join("|").toStdString();
        EXPECT_FALSE(QFile::exists(dir.file(QString(215, 'p') + ".TMP")));
        screen.CancelBtn->click();
    });
}

TEST_F(MathScreenTarbasic, TheWindowStaysLiveWhileThePrecompilerRuns)
{
    qputenv("ORVANE_PRECOMPILER_FAULT", "sleep:2000");
    TSensor &entry = calculation({});
    qint64 longest = -1;
    run(entry, [&] {
        StallWatchdog watchdog;
        check("x = 2 * 3");
        longest = watchdog.longest();
        EXPECT_EQ(messages, QStringList({"No errors detected"}));
        screen.OKBtn->click();
    });
    EXPECT_GE(longest, 0);
    EXPECT_LT(longest, StallWatchdog::BudgetMs);
    EXPECT_EQ(expressions(entry), QStringList({"_987654321:x = 2 * 3"}));
}
