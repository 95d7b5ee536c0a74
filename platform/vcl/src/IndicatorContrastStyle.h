#pragma once

#include <QProxyStyle>

// The application's style. Skinned forms give their labels a light text
// colour on a dark background; the platform style draws the mark of a check
// box or radio button in that same text colour on the indicator's light base,
// so a checked and an unchecked button looked alike. This style keeps the
// mark in a colour that stands out from the base it is drawn on, and draws a
// radio button beside light label text as a hollow ring of the base colour
// until it is the choice, then as a disc holding a large dot.
class IndicatorContrastStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};
