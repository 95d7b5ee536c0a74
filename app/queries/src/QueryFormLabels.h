#pragma once
// The white 11-pixel DejaVu Sans labels and the colour buttons of the query
// forms on the skin's dark background.

#include "TzColorBtn.h"

#include <QLabel>
#include <QRect>
#include <QString>

inline QLabel* MakeQueryFormLabel(QWidget* parent, const char* name, const char* text, QRect place, bool bold)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont font("DejaVu Sans");
    font.setPixelSize(11);
    font.setBold(bold);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(colours);
    label->setGeometry(place);
    return label;
}

inline TzColorBtn* MakeQueryFormButton(QWidget* parent, const char* name, const char* caption, QRect place)
{
    auto* button = new TzColorBtn(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->SetCaption(caption);
    button->setGeometry(place);
    return button;
}
