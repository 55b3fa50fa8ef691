/*
 * Keeps a picture list and turns one picture into the icon of each entry as it is added, so
 * SetImages has to come before AddItem.
 */
#include "generator-ui/shell/ImageComboBox.h"

#include <QPixmap>

TImageComboBox::TImageComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(false);
}

void TImageComboBox::SetImages(const QList<QImage> &images, const QSize &imageSize)
{
    m_images = images;
    m_itemHeight = imageSize.height();
    setIconSize(imageSize);
}

void TImageComboBox::AddItem(const QString &text, int imageIndex, const QVariant &data)
{
    // A position outside the list gives a null image and so an empty icon.
    const QImage image = m_images.value(imageIndex);
    addItem(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)), text, data);
    setItemData(count() - 1, QSize(0, m_itemHeight), Qt::SizeHintRole);
}
