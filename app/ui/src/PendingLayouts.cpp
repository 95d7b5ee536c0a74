#include "LayoutShellCalls.h"

#include "NotYetBuilt.h"
#include "TForm.h"
#include "TImage.h"
#include "TTopLoad.h"
#include "TVistaOptik.h"

#include <QPointer>

void TopLoadSetMonitorLayout(int32_t monitor, int32_t code)
{
    if (TopLoad != nullptr)
        TopLoad->SetMonitorLayout(monitor, code);
}

void MarkMonitorLayoutButtons(int32_t, int32_t)
{
    NOT_YET_BUILT();
}

void MarkTileLayoutButtons(int32_t)
{
    NOT_YET_BUILT();
}

void PaintSkinHeader(TImage* strip)
{
    if (strip == nullptr)
        return;
    // One hidden plain form carries the skin that draws the corner buttons;
    // the frame the strip stands on owns it.
    static QPointer<TForm> cornerForm;
    if (cornerForm.isNull()) {
        QWidget* owner = strip->window();
        cornerForm = new TForm(owner);
        cornerForm->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        cornerForm->hide();
        new TVistaOptik(cornerForm, 0, false, true, false, false, true, 0, 0);
    }
    TVistaOptik* skin = SkinOf(cornerForm);
    if (skin == nullptr)
        return;
    skin->SetBlackButtonBack(true);
    skin->DrawCornerButtons(strip);
}

double SkinScaleFactor()
{
    // The skin is drawn at one size.
    return 1.0;
}

void SyncToMprPoint(TFORM_MAIN*, TImage*)
{
    NOT_YET_BUILT();
}
