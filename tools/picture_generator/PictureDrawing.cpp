/*
 * Creates the opaque canvases, prepares painters for them and turns finished images into PNG bytes
 * in memory.
 */
#include "PictureDrawing.h"

#include <QBuffer>
#include <QLinearGradient>
#include <QPainterPath>

QImage NewPicture(int width, int height, const QColor& fill)
{
    QImage picture(width, height, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so the fill must come before any painting.
    picture.fill(fill);
    return picture;
}

void BeginSmooth(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

void GradientTile(QPainter& painter, const QRectF& rect, const QColor& top, const QColor& bottom,
                  const QColor& border, qreal radius)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0.0, top);
    gradient.setColorAt(1.0, bottom);
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, gradient);
    painter.setPen(QPen(border, 1.0));
    // This also fills the path with the painter's current brush, which must be Qt::NoBrush for the
    // gradient to stay visible.
    painter.drawPath(path);
}

std::vector<unsigned char> EncodePng(const QImage& picture)
{
    QByteArray bytes;
    // The buffer writes straight into bytes, which must outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}
