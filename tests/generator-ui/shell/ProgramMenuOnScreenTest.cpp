#include "controls/ProgramStyle.h"
#include "tests/generator-ui/MainFixture.h"
#include "tests/support/OnScreen.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include <functional>

// Whether a mouse button was let go anywhere in the program since it was made.
class TReleaseSeen : public QObject
{
public:
    TReleaseSeen() { qApp->installEventFilter(this); }
    bool seen = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        seen = seen || event->type() == QEvent::MouseButtonRelease;
        return false;
    }
};

// The Program menu as a user opens it, on a display under a window manager: a menu that once
// popped up with every item hidden is never drawn again, though Qt takes it for visible, so the
// display itself is asked.
class ProgramMenuOnScreen : public MainFixture
{
protected:
    // A click on the menu's title in the menu bar.
    bool clickTitle(QMenu *menu)
    {
        const QPoint at = main->MainMenu->mapToGlobal(
            main->MainMenu->actionGeometry(menu->menuAction()).center());
        return OnScreen::xdotool({QStringLiteral("mousemove"), QString::number(at.x()),
            QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
    }
    bool key(const QString &keys) { return OnScreen::xdotool({QStringLiteral("key"), keys}); }
    // The key let go only after a second, longer than a display's repeat delay, as a busy machine
    // may leave xdotool between its press and its release.
    bool heldKey(const QString &keys)
    {
        return OnScreen::xdotool({QStringLiteral("keydown"), keys, QStringLiteral("sleep"),
            QStringLiteral("1"), QStringLiteral("keyup"), keys});
    }

    // Escape closes the menu, and the display no longer shows it.
    void closeMenu(QMenu *menu)
    {
        ASSERT_TRUE(key(QStringLiteral("Escape")));
        ASSERT_TRUE(waitFor([&] { return !OnScreen::drawn(menu); }));
        ASSERT_TRUE(waitFor([&] { return !menu->isVisible(); }));
    }

    // The menu Qt has popped up, for a failure to say where the user's input went instead.
    static std::string poppedUp()
    {
        const auto *menu = qobject_cast<const QMenu *>(QApplication::activePopupWidget());
        return menu ? menu->title().toStdString() : std::string("none");
    }

    // The items the menu shows, with the text drawn in each: its pixels are not all alike.
    QStringList drawnItems(QMenu *menu)
    {
        const QImage picture = OnScreen::grab(menu);
        QStringList items;
        for (QAction *item : menu->actions()) {
            if (!item->isVisible())
                continue;
            const QRect place = menu->actionGeometry(item);
            bool mixed = false;
            for (int y = place.top(); y <= place.bottom() && !mixed; ++y)
                for (int x = place.left(); x <= place.right() && !mixed; ++x)
                    mixed = picture.pixel(x, y) != picture.pixel(place.topLeft());
            if (mixed)
                items << item->text();
        }
        return items;
    }
};

TEST_F(ProgramMenuOnScreen, OpensWithTheModelsMenusEveryTimeAfterAModelWithoutAny)
{
    if (!OnScreen::inside())
        return OnScreen::runCurrentTest();
    applyProgramStyle();
    // The window lists the models it finds as it starts.
    copyShipped({"QL7X.DLF", "QL95X.DLF", "QL8463.CRD", "default.plt", "table.plt"});
    create();
    chooseModel(QStringLiteral("QL7X"));
    ASSERT_TRUE(main->NewProgram(QStringLiteral("Plain.KZW")));
    main->ShowSensorsPage();
    ASSERT_TRUE(OnScreen::showAndWait(main.get()));

    // The model has no menus of its own: the user tries the Program menu all the same, and
    // closes whatever came of it.
    TReleaseSeen release;
    ASSERT_TRUE(clickTitle(main->MnuProgram));
    ASSERT_TRUE(waitFor([&] { return release.seen; }));
    EXPECT_FALSE(OnScreen::drawn(main->MnuProgram));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a menu with nothing to show";
    if (QApplication::activePopupWidget()) {
        ASSERT_TRUE(key(QStringLiteral("Escape")));
        ASSERT_TRUE(waitFor([] { return !QApplication::activePopupWidget(); }));
    }

    ASSERT_TRUE(newModularProgram(QStringLiteral("Modular.KZW")));
    main->ShowSensorsPage();
    const QStringList modelMenus {"Network Integration", "Sensor Families"};
    const auto rightFromFile = [&](bool lateRelease) {
        return key(QStringLiteral("alt+f"))
            && waitFor([&] { return OnScreen::drawn(main->MnuFile); })
            && (lateRelease ? heldKey(QStringLiteral("Right")) : key(QStringLiteral("Right")));
    };
    const std::pair<const char *, std::function<bool()>> ways[] = {
        {"a click on its title", [&] { return clickTitle(main->MnuProgram); }},
        {"its key", [&] { return key(QStringLiteral("alt+r")); }},
        {"the arrow key from File", [&] { return rightFromFile(false); }},
        {"the arrow key from File, let go late", [&] { return rightFromFile(true); }},
    };
    for (const auto &[way, open] : ways) {
        SCOPED_TRACE(way);
        ASSERT_TRUE(open());
        ASSERT_TRUE(waitFor([&] { return OnScreen::drawn(main->MnuProgram); }))
            << "popped up: " << poppedUp();
        EXPECT_EQ(drawnItems(main->MnuProgram), modelMenus);
        ASSERT_NO_FATAL_FAILURE(closeMenu(main->MnuProgram));
    }
}
