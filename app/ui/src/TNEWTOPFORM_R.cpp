#include "TNEWTOPFORM_R.h"

#include "NotYetBuilt.h"
#include "TVistaOptik.h"

#include <QMouseEvent>
#include <QPalette>

TNEWTOPFORM_R::TNEWTOPFORM_R(QWidget* owner) : TForm(owner)
{
    // Owned by the frame but a window of its own until the start-up parents it.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    SetCaption("TNEWTOPFORM_R");
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(240, 240, 240));
    setPalette(colours);
    // The band's skin: drop shadow, no caption; the band owns it.
    new TVistaOptik(this, 0, false, true, false, false, true, 0, 0);
}

TNEWTOPFORM_R::~TNEWTOPFORM_R() = default;

void TNEWTOPFORM_R::BuildMenuBand()
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::FillMenuSection(int32_t)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::MainMenuImageClick(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::mousePressEvent(QMouseEvent* event)
{
    TForm::mousePressEvent(event);
    if (OnMouseDown) {
        const auto handler = OnMouseDown;
        handler(event->button(), event->position().toPoint());
    }
}
