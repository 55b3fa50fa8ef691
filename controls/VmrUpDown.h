#pragma once
// An up-down button pair that steps a small integer position, optionally shown in a buddy edit
// beside it.
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

enum TUDAlignButton { udLeft, udRight };
enum TUDOrientation { udHorizontal, udVertical };
enum TUDBtnType { btNext, btPrev };

class TVmrUpDown : public QWidget
{
    Q_OBJECT

public:
    explicit TVmrUpDown(QWidget *parent = nullptr);

    qint16 Min() const { return FMin; }
    qint16 Max() const { return FMax; }
    int Increment() const { return FIncrement; }
    qint16 GetPosition() const { return FPosition; }
    bool Wrap() const { return FWrap; }
    bool ArrowKeys() const { return FArrowKeys; }
    bool Thousands() const { return FThousands; }
    TUDOrientation Orientation() const { return FOrientation; }
    TUDAlignButton AlignButton() const { return FAlignButton; }
    QWidget *Associate() const { return FAssociate; }

    void SetMin(qint16 value);
    void SetMax(qint16 value);
    void SetIncrement(int value);
    void SetPosition(qint16 value);
    void SetWrap(bool value);
    void SetArrowKeys(bool value);
    void SetThousands(bool value);
    void SetOrientation(TUDOrientation value);
    void SetAlignButton(TUDAlignButton value);
    // Throws when another up-down beside the control already has it as its buddy. Controls on
    // another parent, up-downs, tree views and list views are not attached.
    void SetAssociate(QWidget *control);

    // Asks OnChanging; true when the change may go ahead.
    bool CanChange();
    // Steps as the button of that type does.
    void Click(TUDBtnType button);

    std::function<void(QObject *sender, bool &allowChange)> OnChanging;
    std::function<void(QObject *sender, TUDBtnType button)> OnClick;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    QSize sizeHint() const override;

private:
    std::optional<TUDBtnType> buttonAt(const QPoint &point) const;
    QRect buttonRect(TUDBtnType button) const;
    bool handleKey(int key);
    void showInBuddy();

    bool FArrowKeys = true;
    qint16 FMin = 0;
    qint16 FMax = 100;
    int FIncrement = 1;
    TUDAlignButton FAlignButton = udRight;
    TUDOrientation FOrientation = udVertical;
    bool FThousands = true;
    bool FWrap = false;
    QPointer<QWidget> FAssociate;
    qint16 FPosition = 0;
    std::optional<TUDBtnType> pressed;
    QTimer repeat;
};
