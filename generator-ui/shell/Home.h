#pragma once
// Page 0 of the generator's main window: the welcome text with the wizard's steps, a picture of
// the equipment and the buttons that start a new program or open one.
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

class THome : public QWidget
{
public:
    static constexpr int helpContext = 100;

    explicit THome(QWidget *parent = nullptr);

    // Lays the page out for its size and font; done whenever they change or it is shown.
    void Arrange();

    // The main window's New and Open.
    std::function<void()> OnNew;
    std::function<void()> OnOpen;

    QLabel *ImgLoggers;
    QLabel *LblWelcome;
    QLabel *Lbl1;
    QLabel *Lbl2;
    QLabel *Lbl3;
    QLabel *Lbl4;
    QLabel *LblNew;
    QLabel *LblOpen;
    QPushButton *BtnNew;
    QPushButton *BtnOpen;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    static constexpr int margin = 16;

    QPixmap m_picture;
};
