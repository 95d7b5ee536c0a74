#include "TNEWPANELFORM.h"

#include <QPalette>

TNEWPANELFORM::TNEWPANELFORM(QWidget* owner) : TForm(owner)
{
    // Owned by the frame but a window of its own until the start-up parents it.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    SetCaption("TNEWPANELFORM");
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(28, 55, 55));
    setPalette(colours);
}

TNEWPANELFORM::~TNEWPANELFORM() = default;
