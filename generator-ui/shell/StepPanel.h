#pragma once
// The left panel of the main window: the numbered steps, the wiring views and the shield picture
// on a gradient from white at the top to the panel colour. The current page's label is bold with
// the arrow beside it; while a program is open the other labels light up under the mouse and
// lead to their page.
#include "generator-ui/shell/Gradient.h"

#include <QLabel>
#include <QList>

#include <functional>

class TStepPanel;

class TStepLabel : public QLabel
{
public:
    TStepLabel(int page, const QString &text, TStepPanel *panel);

    int Page() const { return m_page; }
    void SetMarked(bool marked);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void SetHighlighted(bool highlighted);

    TStepPanel *m_panel;
    int m_page;
    bool m_marked = false;
};

class TStepPanel : public TGradientPanel
{
public:
    static constexpr int panelWidth = 180;
    static constexpr int labelLeft = 30;
    static constexpr int shieldMargin = 15;
    static constexpr int noPage = 6;

    TStepPanel(const QColor &colour, QWidget *parent);

    // Pages 0 to 5 have a label; any other marks none.
    void SetCurrentPage(int page);
    int CurrentPage() const { return m_currentPage; }
    void SetProgramOpen(bool open);
    bool ProgramOpen() const { return m_programOpen; }
    // Places the labels for the window's font: once at creation and after a font change.
    void PlaceLabels();
    // This edition hides the outputs step: Finish takes its place as step 3.
    void ApplyShownSteps();

    TStepLabel *StepLabel(int page) const { return m_steps.at(page); }
    QLabel *LblProgress;
    QLabel *LblWiring;
    QLabel *ImgArrow;
    QLabel *ImgShield;

    std::function<void(int page)> OnStepClicked;

protected:
    void layOut() override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void MarkCurrent();

    QList<TStepLabel *> m_steps;
    int m_currentPage = 0;
    bool m_programOpen = false;
    bool m_outputsShown = true;
};
