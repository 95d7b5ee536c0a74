#include "TNEWPANELFORM.h"

#include "TElTree.h"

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
    ElTree1 = new TElTree(this);
    ElTree1->setObjectName("ElTree1");
    ElTree1->hide();
}

TNEWPANELFORM::~TNEWPANELFORM() = default;
