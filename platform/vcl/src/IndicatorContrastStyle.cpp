#include "IndicatorContrastStyle.h"

#include <QPalette>
#include <QStyleOption>

#include <cstdlib>
#include <memory>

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
    // The option is copied whole (its concrete type included) so the base
    // style still sees every field it reads.
    const std::unique_ptr<QStyleOption> contrasted = [&]() -> std::unique_ptr<QStyleOption> {
        if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option))
            return std::make_unique<QStyleOptionViewItem>(*item);
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option))
            return std::make_unique<QStyleOptionButton>(*button);
        return std::make_unique<QStyleOption>(*option);
    }();
    const QColor contrast = base.lightness() >= 128 ? QColor(Qt::black) : QColor(Qt::white);
    contrasted->palette.setColor(QPalette::Text, contrast);
    QProxyStyle::drawPrimitive(element, contrasted.get(), painter, widget);
}
