#include "IndicatorContrastStyle.h"

#include <QPainter>
#include <QPalette>
#include <QStyleOption>

#include <algorithm>
#include <cstdlib>

namespace {

// Lightness apart below which a mark cannot be told from its base.
constexpr int kLeastLightnessApart = 96;

bool IsIndicator(QStyle::PrimitiveElement element)
{
    return element == QStyle::PE_IndicatorRadioButton || element == QStyle::PE_IndicatorCheckBox ||
           element == QStyle::PE_IndicatorItemViewItemCheck;
}

// Label text at least this light stands on a skin's dark face.
constexpr int kLightLabelLightness = 160;

// The colour a skinned indicator is drawn in: the indicator's base where it
// is light, else the label's own light text colour (a themed or dark base
// would hardly stand out from the skin's face); and the colour of a mark
// drawn on it.
QColor SkinnedIndicatorColour(const QStyleOption& option)
{
    const QColor base = option.palette.color(QPalette::Base);
    return base.lightness() >= kLightLabelLightness ? base : option.palette.color(QPalette::WindowText);
}

QColor MarkOn(const QColor& fill)
{
    return fill.lightness() >= 128 ? QColor(Qt::black) : QColor(Qt::white);
}

// The square a skinned indicator is drawn in, inside its place, with the
// painter saved and set to draw its outline in `colour`.
QRectF BeginSkinnedIndicator(const QStyleOption& option, QPainter& painter, const QColor& colour)
{
    const QRectF box = QRectF(option.rect).adjusted(1.5, 1.5, -1.5, -1.5);
    const qreal side = std::min(box.width(), box.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(colour, 1.5));
    return QRectF(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
}

// A radio button beside a skin's light label text: the platform's light disc
// with its small mark read as chosen when it was not. Here the choice is a
// disc of the indicator's colour holding a large dot of a colour that
// stands out from it, and a button that is not the choice only the disc's
// ring, the face showing through it.
void DrawSkinnedRadioIndicator(const QStyleOption& option, QPainter& painter)
{
    const QColor base = SkinnedIndicatorColour(option);
    const QColor dot = MarkOn(base);
    const QRectF disc = BeginSkinnedIndicator(option, painter, base);
    const qreal side = disc.width();
    if (option.state.testFlag(QStyle::State_On)) {
        painter.setBrush(base);
        painter.drawEllipse(disc);
        painter.setPen(Qt::NoPen);
        painter.setBrush(dot);
        const qreal inner = side / 2;
        painter.drawEllipse(QRectF(disc.center() - QPointF(inner / 2, inner / 2), QSizeF(inner, inner)));
    } else {
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(disc);
    }
    painter.restore();
}

// A check box beside a skin's light label text: the platform filled the box
// with its light base whether ticked or not, so a box not ticked read as a
// solid light square. Here a box not ticked is only its frame, the face
// showing through it, as an empty box reads; a ticked one is filled in the
// indicator's colour and holds a tick of a colour that stands out from it,
// one partly ticked a bar.
void DrawSkinnedCheckIndicator(const QStyleOption& option, QPainter& painter)
{
    const QColor colour = SkinnedIndicatorColour(option);
    const QRectF square = BeginSkinnedIndicator(option, painter, colour);
    const qreal side = square.width();
    if (option.state.testFlag(QStyle::State_On)) {
        painter.setBrush(colour);
        painter.drawRect(square);
        painter.setPen(QPen(MarkOn(colour), std::max<qreal>(1.5, side / 7), Qt::SolidLine, Qt::RoundCap,
                            Qt::RoundJoin));
        const QPointF tick[] = {square.topLeft() + QPointF(side * 0.22, side * 0.52),
                                square.topLeft() + QPointF(side * 0.42, side * 0.72),
                                square.topLeft() + QPointF(side * 0.78, side * 0.3)};
        painter.drawPolyline(tick, 3);
    } else {
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(square);
        if (option.state.testFlag(QStyle::State_NoChange)) {
            painter.setPen(QPen(colour, std::max<qreal>(1.5, side / 7)));
            painter.drawLine(square.center() - QPointF(side * 0.28, 0), square.center() + QPointF(side * 0.28, 0));
        }
    }
    painter.restore();
}

} // namespace

void IndicatorContrastStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                           QPainter* painter, const QWidget* widget) const
{
    if (option == nullptr || !IsIndicator(element)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    if (painter != nullptr && option->palette.color(QPalette::WindowText).lightness() >= kLightLabelLightness) {
        if (element == QStyle::PE_IndicatorRadioButton) {
            DrawSkinnedRadioIndicator(*option, *painter);
            return;
        }
        if (element == QStyle::PE_IndicatorCheckBox) {
            DrawSkinnedCheckIndicator(*option, *painter);
            return;
        }
    }
    const QColor base = option->palette.color(QPalette::Base);
    const QColor mark = option->palette.color(QPalette::Text);
    if (std::abs(base.lightness() - mark.lightness()) >= kLeastLightnessApart) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // The option is copied whole, as its own type (the option classes have
    // no virtual destructor), so the base style still sees every field it reads.
    const QColor contrast = base.lightness() >= 128 ? QColor(Qt::black) : QColor(Qt::white);
    const auto drawWithContrast = [&](auto copy) {
        copy.palette.setColor(QPalette::Text, contrast);
        QProxyStyle::drawPrimitive(element, &copy, painter, widget);
    };
    if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option))
        drawWithContrast(QStyleOptionViewItem(*item));
    else if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option))
        drawWithContrast(QStyleOptionButton(*button));
    else
        drawWithContrast(QStyleOption(*option));
}
