/*
 * Replaces Qt's Fusion style with a proxy that paints scroll-bar thumbs itself and passes other
 * complex controls on unchanged. applyProgramStyle installs it only when Fusion is the current
 * style.
 */
#include "controls/ProgramStyle.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionSlider>

namespace {

class TDarkThumbStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
        QPainter *painter, const QWidget *widget) const override
    {
        const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
        if (control != CC_ScrollBar || !bar) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        // The track and the arrows as the style has them, the thumb of our own on top.
        QStyleOptionSlider track = *bar;
        // With the thumb removed from the copied option, the base style does not paint its own
        // beneath ours.
        track.subControls &= ~SC_ScrollBarSlider;
        QProxyStyle::drawComplexControl(control, &track, painter, widget);
        // Equal limits mean there is nothing to scroll, so the bar stays without a thumb.
        if (!(bar->subControls & SC_ScrollBarSlider) || bar->maximum == bar->minimum)
            return;
        const bool horizontal = bar->orientation == Qt::Horizontal;
        // The thumb shrinks by 1 pixel at each end and 3 at each side: a horizontal one of 100 by
        // 16 is drawn as 98 by 10.
        const QRect thumb = subControlRect(control, bar, SC_ScrollBarSlider, widget)
                                .adjusted(horizontal ? 1 : 3, horizontal ? 3 : 1,
                                    horizontal ? -1 : -3, horizontal ? -3 : -1);
        // Only a pressed or hovered thumb darkens, not one whose arrows or track are in use.
        const bool active = (bar->activeSubControls & SC_ScrollBarSlider)
            && (bar->state & (State_Sunken | State_MouseOver));
        QColor colour = bar->palette.color(QPalette::Dark);
        if (!(bar->state & State_Enabled))
            colour = colour.lighter(115);
        else if (active)
            colour = colour.darker(125);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(colour);
        painter->drawRoundedRect(QRectF(thumb), 3, 3);
        painter->restore();
    }
};

} // namespace

void applyProgramStyle()
{
    QStyle *style = QApplication::style();
    if (!style || style->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        return;
    // QApplication takes ownership of the new style.
    QApplication::setStyle(new TDarkThumbStyle(QStringLiteral("fusion")));
}
