#pragma once
// Names a file in the room the window gives it: a name too long shows cut in the middle, so that
// its start and its extension stay, with the whole name as the tool tip. However long the name,
// the label never widens the window.
#include <QLabel>

class TFileNameLabel : public QLabel
{
public:
    explicit TFileNameLabel(QWidget *parent = nullptr);

    void SetFileName(const QString &name);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fit();

    QString m_name;
};
