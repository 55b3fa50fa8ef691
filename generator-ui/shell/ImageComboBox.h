#pragma once
// A drop-down list whose items show a picture of an image list before their text. With an image
// list the items are as high as its pictures, else 16 pixels.
#include <QComboBox>
#include <QImage>
#include <QList>

class TImageComboBox : public QComboBox
{
public:
    explicit TImageComboBox(QWidget *parent = nullptr);

    void SetImages(const QList<QImage> &images, const QSize &imageSize);
    // An item showing the picture of that position of the image list, carrying the data.
    void AddItem(const QString &text, int imageIndex, const QVariant &data);
    int ItemHeight() const { return m_itemHeight; }

private:
    QList<QImage> m_images;
    int m_itemHeight = 16;
};
