/*
 * Builds a frameless popup once and refills its tab pages at each show. The constructor sets up
 * the window, the tab control and the skin and hooks FormShow to OnShow; FormShow then drops the
 * old pages and makes one page of layout controls per monitor. Page index, the controls' Tag and
 * the monitor index all count from 0 and agree, so the form's own Tag, set before the show, picks
 * the page to open.
 */
#include "TVPSelFrm.h"

#include "ControllerGlobals.h"
#include "QVLanguage.h"
#include "SettingsGlobals.h"
#include "TElPageControl.h"
#include "TMonitorFormular.h"
#include "ToolFormWindow.h"
#include "TVistaOptik.h"
#include "TVPControls.h"
#include "UiControllerCalls.h"

#include <QVBoxLayout>

#include <algorithm>

TVPSelFrm* VPSelFrm = nullptr;

namespace {

constexpr int32_t SelectionFormWidth = 300;
constexpr int32_t SelectionFormHeight = 381;
constexpr int32_t SelectionSkinGlyph = 530;
constexpr int32_t SelectionCaptionText = 3;
constexpr int32_t SelectionPageText = 715;
const QColor SelectionPageColour{28, 55, 55};

// A page's face in the dark background colour, its content filling it.
void paintPageDark(QWidget* page)
{
    page->setAutoFillBackground(true);
    QPalette colours = page->palette();
    colours.setColor(QPalette::Window, SelectionPageColour);
    page->setPalette(colours);
}

} // namespace

TVPSelFrm::TVPSelFrm(QWidget*) : TForm(nullptr)
{
    // The popup stays a window of its own above the viewer frames.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    SetCaption("Viewports");
    resize(SelectionFormWidth, SelectionFormHeight);
    auto* face = new QVBoxLayout(this);
    face->setContentsMargins(0, 0, 0, 0);
    face->setSpacing(0);
    VPPage = new TElPageControl(this);
    VPPage->setObjectName("VPPage");
    VPPage->Color = SelectionPageColour;
    VPPage->TabBkColor = SelectionPageColour;
    QFont tabs = VPPage->font();
    tabs.setPixelSize(11);
    VPPage->setFont(tabs);
    face->addWidget(VPPage);
    // A placeholder page: FormShow deletes it with the rest at the first show.
    paintPageDark(VPPage->AddPage("ElTabSheet1"));

    OnShow = [this] { FormShow(); };
    // Neither closes itself when inactive nor casts a shadow; the skin draws
    // the caption.
    auto* skin = new TVistaOptik(this, SelectionSkinGlyph, false, false, false, false, false, 0, 0);
    skin->ThemePageControl(VPPage);
    const TQVString caption = GetUiText(SelectionCaptionText);
    if (!caption.empty())
        skin->SetCaption(caption);
    m_handle = RegisterToolFormWindow(this, "TVPSelFrm", nullptr);
}

void TVPSelFrm::FormShow()
{
    // Deleting index 0 until none is left clears the control; starting from empty is what makes
    // page m belong to monitor m.
    while (VPPage->PageCount() > 0)
        VPPage->DeletePage(VPPage->Pages(0));
    VPPage->Relayout();

    TVistaOptik* skin = SkinOf(this);
    // Keeps m within the slots of MonitorFrames, which is indexed below; a negative count gives no
    // pages.
    const int32_t monitors = std::clamp<int32_t>(MonitorCount, 0, static_cast<int32_t>(MonitorSlots));
    for (int32_t m = 0; m < monitors; ++m) {
        TElTabSheet* page = VPPage->AddPage(" " + GetUiText(SelectionPageText) + " " + std::to_string(m + 1));
        paintPageDark(page);
        auto* fill = new QVBoxLayout(page);
        fill->setContentsMargins(0, 0, 0, 0);
        auto* controls = new TVPControls(page);
        fill->addWidget(controls);
        // Counts from 0 while the page's caption counts from 1: the page captioned 2 carries Tag
        // 1.
        controls->Tag = m;
        controls->Show();
        if (skin != nullptr)
            skin->ThemeSheet(controls, true, 0, 0);
    }
    // Runs once all pages exist, as the call marks buttons on them. Calling an empty std::function
    // would throw, hence the test. The frame's Tag is handed over as the monitor's layout code.
    if (UiController.ShowMonitorLayoutButtons) {
        for (int32_t m = 0; m < monitors; ++m) {
            TMonitorFormular* frame = MonitorFrames[static_cast<size_t>(m)];
            if (frame != nullptr)
                UiController.ShowMonitorLayoutButtons(m, static_cast<int32_t>(frame->Tag));
        }
    }
    // Out of range: no page is selected.
    VPPage->SetActivePage(VPPage->Pages(static_cast<int32_t>(Tag)));
    VPPage->update();
}
