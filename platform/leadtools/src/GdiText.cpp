#include "GdiText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QString>

bool TextOut(HDC dc, int32_t x, int32_t y, const std::string& text)
{
    if (dc == nullptr || !dc->IsValid())
        return false;
    const QString s = QString::fromStdString(text);
    const QFontMetrics metrics = dc->Device() != nullptr ? QFontMetrics(dc->State.Font, dc->Device())
                                                         : QFontMetrics(dc->State.Font);
    const int32_t width = metrics.horizontalAdvance(s);
    const uint32_t align = dc->State.TextAlign;
    int32_t left = x;
    if ((align & TA_CENTER) == TA_CENTER)
        left = x - width / 2;
    else if ((align & TA_RIGHT) == TA_RIGHT)
        left = x - width;
    int32_t top = y;
    if ((align & TA_BASELINE) == TA_BASELINE)
        top = y - metrics.ascent();
    else if ((align & TA_BOTTOM) == TA_BOTTOM)
        top = y - metrics.height();

    QPainter& painter = dc->Painter();
    if (dc->State.BkMode == OPAQUE)
        painter.fillRect(left, top, width, metrics.height(), dc->ResolveColor(dc->State.BkColor));
    painter.save();
    painter.setFont(dc->State.Font);
    painter.setPen(dc->ResolveColor(dc->State.TextColor));
    painter.drawText(QPoint(left, top + metrics.ascent()), s);
    painter.restore();
    return true;
}
