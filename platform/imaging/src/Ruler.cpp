// The library's own scale on a tile: a vertical bar of a round length with
// ten divisions and its length written under it.

#include "DeviceContext.h"
#include "ExportGuard.h"
#include "ZirivavApi.h"

#include <QFont>
#include <QPainter>
#include <QPen>
#include <QString>

#include <cmath>

namespace {

// The longest length of 1, 2 or 5 times a power of ten (mm) not above `limit`;
// 0 when even 0.1 mm is too long.
double roundLength(double limit)
{
    // Candidates rise from 0.1 mm to 5000000 mm, so the last one that fits is the longest: a limit
    // of 80 gives 50.
    double best = 0.0;
    for (int exponent = -1; exponent <= 6; ++exponent) {
        for (double step : {1.0, 2.0, 5.0}) {
            const double length = step * std::pow(10.0, exponent);
            // The small tolerance keeps a length that equals the limit from being lost to rounding
            // in pow.
            if (length <= limit + 1e-9)
                best = length;
        }
    }
    return best;
}

QString lengthText(double millimetres)
{
    // Whole centimetres are written in cm, the rest in mm: 50 gives "5 cm", 5 gives "5 mm".
    if (millimetres >= 10.0 && std::fmod(millimetres, 10.0) == 0.0)
        return QString::number(millimetres / 10.0, 'g', 6) + QStringLiteral(" cm");
    return QString::number(millimetres, 'g', 6) + QStringLiteral(" mm");
}

} // namespace

extern "C" {

int16_t InsertScale(HDC dc, int16_t right, int16_t height, int32_t, float pixelSpacing, int16_t, int16_t, float scale,
                    int32_t, COLORREF colour, int32_t, int32_t penWidth, int32_t, int32_t)
try {
    // The negated comparisons also refuse NaN, which a test for <= 0 would let through.
    if (dc == nullptr || !dc->IsValid() || !(pixelSpacing > 0.0f) || !(scale > 0.0f) || height <= 0)
        return ZV_ERR_ARGUMENT;
    const double millimetresPerPixel = double(pixelSpacing) / double(scale);
    // The bar takes at most 40 percent of the height. With spacing 0.5, scale 2 and height 800, a
    // pixel is 0.25 mm, the limit 80 mm and the length 50 mm: 200 pixels, from 300 to 500.
    const double length = roundLength(0.4 * height * millimetresPerPixel);
    if (length <= 0.0)
        return ZV_ERR_ARGUMENT;
    const double pixels = length / millimetresPerPixel;
    const double top = (height - pixels) / 2.0;
    const double bottom = top + pixels;

    QPainter& painter = dc->Painter();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(dc->ResolveColor(colour));
    pen.setWidth(penWidth > 0 ? penWidth : 1);
    // A flat cap ends the bar exactly at its length; a square one would add half the pen's width
    // at each end.
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.drawLine(QPointF(right, top), QPointF(right, bottom));
    // Eleven ticks bound the ten divisions; the first, middle and last are the long ones.
    for (int tick = 0; tick <= 10; ++tick) {
        const double y = top + pixels * tick / 10.0;
        const double tickLength = (tick % 5 == 0) ? 8.0 : 4.0;
        painter.drawLine(QPointF(right - tickLength, y), QPointF(right, y));
    }
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    painter.setFont(font);
    // The box ends at the bar's right edge, so longer text grows to the left.
    const QRectF textBox(right - 200.0, bottom + 2.0, 200.0, 16.0);
    painter.drawText(textBox, Qt::AlignRight | Qt::AlignTop, lengthText(length));
    painter.restore();
    return ZV_OK;
} catch (...) {
    return CurrentExceptionStatus();
}

} // extern "C"
