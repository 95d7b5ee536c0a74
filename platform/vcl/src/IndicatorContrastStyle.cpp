#include "IndicatorContrastStyle.h"

#include <QPalette>
#include <QStyleOption>

#include <cstdlib>

namespace {

// Lightness apart below which a mark cannot be told from its base.
constexpr int kLeastLightnessApart = 96;

bool IsIndicator(QStyle::PrimitiveElement element)
{
    return element == QStyle::PE_IndicatorRadioButton || element == QStyle::PE_IndicatorCheckBox ||
           element == QStyle::PE_IndicatorItemViewItemCheck;
}

} // namespace

void IndicatorContrastStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                           QPainter* painter, const QWidget* widget) const
{
    if (option == nullptr || !IsIndicator(element)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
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
