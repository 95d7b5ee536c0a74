#pragma once
// A caption too long for one line of its row, laid out on several: broken
// at its blanks, and inside a word only where that word alone is wider than
// the line. The tree's row paint draws it so, and the owner of a row that
// is to show its caption whole makes the row as tall as this measures.

#include <QPointF>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

// Lays the layout's text out in lines of `width` pixels, one below the
// other from the top; the height the lines take.
inline int WrapCaption(QTextLayout& layout, int width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return static_cast<int>(std::ceil(y));
}
