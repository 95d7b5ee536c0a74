#include "LayoutShellCalls.h"

#include "ControllerGlobals.h"
#include "TElPageControl.h"
#include "TForm.h"
#include "TFORM_MAIN.h"
#include "TImage.h"
#include "TNEWPANELFORM.h"
#include "TNEWTOPFORM_R.h"
#include "TTopLoad.h"
#include "TVistaOptik.h"
#include "TVPControls.h"
#include "TVPSelFrm.h"

#include <QPointer>

void TopLoadSetMonitorLayout(int32_t monitor, int32_t code)
{
    if (TopLoad != nullptr)
        TopLoad->SetMonitorLayout(monitor, code);
}

namespace {

// The layout buttons on page `index` of a page control, null when none.
TVPControls* layoutControlsOnPage(const TElPageControl* pages, int32_t index)
{
    return pages != nullptr ? TVPControls::OnPage(pages->Pages(index)) : nullptr;
}

// The popup's page control while the popup is shown, else null.
const TElPageControl* shownSelectionPages()
{
    return VPSelFrm != nullptr && VPSelFrm->Visible() ? VPSelFrm->VPPage : nullptr;
}

} // namespace

void MarkMonitorLayoutButtons(int32_t monitor, int32_t code)
{
    if (TVPControls* controls = layoutControlsOnPage(shownSelectionPages(), monitor))
        controls->ShowMonitorLayout(code);
    if (monitor < 0 || monitor >= static_cast<int32_t>(MonitorSlots))
        return;
    if (TNEWPANELFORM* panel = SidePanels[static_cast<size_t>(monitor)])
        if (TVPControls* controls = layoutControlsOnPage(panel->VPPage, 0))
            controls->ShowMonitorLayout(code);
}

void MarkTileLayoutButtons(int32_t tileCode)
{
    if (const TElPageControl* pages = shownSelectionPages())
        for (int32_t m = 0; m < pages->PageCount(); ++m)
            if (TVPControls* controls = layoutControlsOnPage(pages, m))
                controls->ShowTileLayout(tileCode);
    for (TNEWPANELFORM* panel : SidePanels)
        if (panel != nullptr)
            if (TVPControls* controls = layoutControlsOnPage(panel->VPPage, 0))
                controls->ShowTileLayout(tileCode);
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

void SyncToMprPoint(TFORM_MAIN* viewer, TImage*)
{
    if (MenuBands[0] != nullptr)
        MenuBands[0]->SyncToMprPoint(viewer, true, true);
}
