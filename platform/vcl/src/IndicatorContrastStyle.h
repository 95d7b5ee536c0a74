#pragma once

#include <QProxyStyle>

// The application's style. Skinned forms give their labels a light text
// colour on a dark background; the platform style draws the mark of a check
// box or radio button in that same text colour on the indicator's light base,
// so a checked and an unchecked button looked alike. This style keeps the
// mark in a colour that stands out from the base it is drawn on. Beside light
// label text it draws a radio button as a hollow ring until it is the
// choice, then as a disc holding a large dot, and a check box as an empty
// frame until it is ticked, then as a filled box holding a tick.
class IndicatorContrastStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};
