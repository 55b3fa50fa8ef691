/*
 * Keeps the whole name apart from the text on show and cuts it afresh from there at each new name
 * and each resize, so a widened label wins back letters.
 */
#include "tools/download/FileNameLabel.h"

#include <QFontMetrics>

TFileNameLabel::TFileNameLabel(QWidget *parent)
    : QLabel(parent)
{
    // The window's width decides, not the name's.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void TFileNameLabel::SetFileName(const QString &name)
{
    m_name = name;
    setToolTip(name);
    fit();
}

void TFileNameLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    fit();
}

void TFileNameLabel::fit()
{
    setText(fontMetrics().elidedText(m_name, Qt::ElideMiddle, contentsRect().width()));
}
