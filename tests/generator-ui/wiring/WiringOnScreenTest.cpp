#include "controls/ProgramStyle.h"
#include "generator-ui/wiring/FormWiring.h"
#include "generator-ui/wiring/WiringImage.h"
#include "tests/generator-ui/MainFixture.h"
#include "tests/generator-ui/wiring/WiringFixture.h"
#include "tests/support/OnScreen.h"

#include <QScrollArea>
#include <QScrollBar>

#include <functional>

// The wiring pages of a program with many sensors, in the main window on a display under a
// window manager without a desktop theme, as the generator draws them there.
class WiringOnScreen : public MainFixture
{
protected:
    void SetUp() override
    {
        if (!OnScreen::inside())
            return;
        applyProgramStyle();
        create();
        datalogger = wiringFixture::makeLogger();
        // Many more sensors, each on a terminal of its own, than either view shows at once.
        for (int number = 1; number <= 24; ++number) {
            TConnector terminal;
            terminal.TerminalName = QStringLiteral("SE%1").arg(number + 10);
            TConnectorAttribute use;
            use.SensorID = 100 + number;
            use.SensorName = QStringLiteral("Probe%1").arg(number);
            use.WireCaption = QStringLiteral("Signal");
            use.WireColor = QStringLiteral("Red");
            use.CalledBy = TConnectorAttribute::Ordinary;
            terminal.ConnectorAttributes.append(use);
            datalogger->Connectors.append(terminal);
            wiringFixture::addSensor(*datalogger, 100 + number, "PROBE.KZS", "Soil\\Probe", "Probe",
                {{1, "Signal", ""}});
        }
        TKzSession &session = main->Session();
        session.CurrentDatalogger = datalogger.get();
        program = std::make_unique<TProgram>(dir.file(QStringLiteral("Field.KZW")));
        session.CurrentProgram = program.get();
        session.InLocs = &program->InLocs();
    }
};

// Scrolled to the top, the middle and the end, the thumb stands where the part shown is, on the
// diagram and on the text alike.
TEST_F(WiringOnScreen, TheThumbFollowsThePartShown)
{
    if (!OnScreen::inside())
        return OnScreen::runCurrentTest();
    main->ShowPage(TMain::DiagramPage);
    ASSERT_TRUE(OnScreen::showAndWait(main.get()));
    TFormWiring &form = *main->FormWiring;
    form.tcWiring->setCurrentIndex(0);
    QScrollBar *bar = form.ScrollBox->verticalScrollBar();
    for (const int page : {TMain::DiagramPage, TMain::TextPage}) {
        const char *view = page == TMain::DiagramPage ? "diagram" : "text";
        main->ShowPage(page);
        ASSERT_EQ(form.CurrentDevice(), datalogger.get()) << view;
        // The scroll area shows its bar once the event loop has run after the picture grew; read
        // before that, the bar has no thumb at all.
        ASSERT_TRUE(waitFor([&] { return bar->isVisible() && bar->maximum() > 0; }))
            << view << ": the picture is " << form.WiringImage->height() << " high in a view of "
            << form.ScrollBox->viewport()->height();
        // The view shows less than half of its picture, so the thumb has room to travel.
        EXPECT_GT(form.WiringImage->height(), 2 * form.ScrollBox->viewport()->height()) << view;
        const std::pair<const char *, std::function<void()>> places[] = {
            {"top", [&] { bar->setValue(bar->minimum()); }},
            {"middle", [&] { bar->setValue((bar->minimum() + bar->maximum()) / 2); }},
            {"end", [&] { bar->setValue(bar->maximum()); }},
        };
        for (const auto &[place, scroll] : places) {
            scroll();
            const std::optional<double> thumb = OnScreen::thumbPosition(bar);
            ASSERT_TRUE(thumb) << view << ", " << place;
            EXPECT_NEAR(*thumb, OnScreen::valuePosition(bar), 0.1) << view << ", " << place;
        }
        EXPECT_EQ(form.WiringImage->y(), -bar->maximum()) << view << ": the picture moved along";
    }
}
