#include "TFORM_MAIN.h"

#include "CinePlayback.h"
#include "ControllerGlobals.h"
#include "ImageStoreRecords.h"
#include "LayoutMetrics.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TElScrollBar.h"
#include "TFORM_MAIN_Repaint.h"
#include "THintInfo.h"
#include "TImage.h"
#include "TMonitorFormular.h"
#include "TPanel.h"
#include "TTimer.h"
#include "TVistaOptik.h"
#include "VclControls.h"
#include "ViewerControllerCalls.h"
#include "ViewerWindowGrid.h"
#include "WinKeyState.h"
#include "WinWindows.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QResizeEvent>

#include <exception>
#include <utility>

namespace {

// The class library's message for a key pressed in a child control.
constexpr UINT CM_CHILDKEY = 0xB02E;
// Virtual-key codes of the keys the window takes from its child controls.
constexpr WPARAM VK_TAB = 0x09;
constexpr WPARAM VK_PRIOR = 0x21;
constexpr WPARAM VK_NEXT = 0x22;
constexpr WPARAM VK_LEFT = 0x25;
constexpr WPARAM VK_UP = 0x26;
constexpr WPARAM VK_RIGHT = 0x27;
constexpr WPARAM VK_DOWN = 0x28;

// The 3D dark shadow colour of the form.
const QColor DarkShadow(64, 64, 64);

void processPendingMessages()
{
    if (Application != nullptr)
        Application->ProcessMessages();
    else
        QCoreApplication::processEvents();
}

} // namespace

TFORM_MAIN::TFORM_MAIN(QWidget* owner, ViewerContext context, int32_t left, int32_t top, int32_t width,
                       int32_t height, int32_t viewerNumber, int32_t)
    : TForm(owner), Context(std::move(context)), ViewerNumber(viewerNumber), BoundsLeft(left), BoundsTop(top),
      BoundsWidth(width), BoundsHeight(height)
{
    SetCaption("Zuvor Viewer");
    // Every hint of the application gets the viewer's colour, wrap width and
    // time-out; each viewer window installs the same hook again.
    if (Application != nullptr)
        Application->OnShowHint = &TFORM_MAIN::ApplicationShowHint;
    if (owner == nullptr)
        setWindowFlag(Qt::FramelessWindowHint, true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, DarkShadow);
    setPalette(palette);
    setAutoFillBackground(true);

    PAN_BACKGROUND = new TPanel(this);
    PAN_BACKGROUND->SetColor(Qt::black);
    PAN_BACKGROUND->SetSingleBorder(true);
    PAN_IMG_BACK = new TPanel(PAN_BACKGROUND);
    PAN_IMG_BACK->SetColor(Qt::black);

    PAN_TEMP_1 = new TImage(PAN_IMG_BACK);
    PAN_TEMP_1->SetName("PAN_TEMP_1");
    PAN_TEMP_1->Stretch = true;
    PAN_TEMP_1->IncrementalDisplay = true;
    PAN_TEMP_1->hide();
    PAN_TEMP_1->OnClick = [this] { PAN_TEMP_1_Click(PAN_TEMP_1); };
    PAN_TEMP_1->OnDblClick = [this] { PAN_TEMP_1_DblClick(PAN_TEMP_1); };
    PAN_TEMP_1->OnMouseDown = [this](Qt::MouseButton b, TShiftState s, int32_t x, int32_t y) {
        PAN_TEMP_1_MouseDown(PAN_TEMP_1, b, s, x, y);
    };
    PAN_TEMP_1->OnMouseMove = [this](TShiftState s, int32_t x, int32_t y) {
        PAN_TEMP_1_MouseMove(PAN_TEMP_1, s, x, y);
    };
    PAN_TEMP_1->OnMouseUp = [this](Qt::MouseButton b, TShiftState s, int32_t x, int32_t y) {
        PAN_TEMP_1_MouseUp(PAN_TEMP_1, b, s, x, y);
    };

    ScrollTimer = new TTimer(this);
    ScrollTimer->SetEnabled(false);
    ScrollTimer->OnTimer = [this] { ScrollTimerTimer(); };
    ScoutRedrawTimer = new TTimer(this);
    ScoutRedrawTimer->SetEnabled(false);
    ScoutRedrawTimer->OnTimer = [this] { ScoutRedrawTimerTimer(); };

    ScrollBar1 = new TElScrollBar(PAN_IMG_BACK);
    ScrollBar1->SetButtonSize(20);
    ScrollBar1->SetThumbSize(20);
    ScrollBar1->SetPage(1);
    ScrollBar1->OnScroll = [this](int32_t code, int32_t& pos, bool& doChange) {
        ScrollBar1Scroll(code, pos, doChange);
    };
    ScrollBar1->OnEnter = [this] { ScrollBar1Enter(); };
    ScrollBar1->OnMouseDown = [this](Qt::MouseButton, int32_t, int32_t) { ScrollBar1MouseDown(); };

    ScrollTimerSmooth = new TTimer(this);
    ScrollTimerSmooth->SetEnabled(false);
    ScrollTimerSmooth->OnTimer = [this] { ScrollTimerSmoothTimer(); };
    ToolExecutionTimer = new TTimer(this);
    ToolExecutionTimer->SetEnabled(false);
    ToolExecutionTimer->SetInterval(400);
    ToolExecutionTimer->OnTimer = [this] { ToolExecutionTimerTimer(); };

    Edit1 = new TEdit(this);
    Edit1->SetText("Focus Edit");

    // The key presses of the window and its controls reach the window
    // procedure and the key handler first.
    InstallViewerKeyFilter();

    ScoutInsetShown = ScoutImageInImageNew;
    ScoutRedrawTimer->SetInterval(200);
    ScrollTimer->SetInterval(1);
    ScrollTimerSmooth->SetInterval(500);

    // The tool cursors, then the current tool's cursor on the tiles.
    RegisterToolCursors();
    SetMouseStatus(CurrentMouseTool, nullptr);

    OnShow = [this] { FormShow(); };
    OnClose = [this](TCloseAction& action) { FormClose(action); };

    // 7. Movable viewer windows wear the skin; the window owns it.
    if (MoveableViewports)
        new TVistaOptik(this, 530, false, false, false, false, false, 0, 0);

    m_handle = RegisterWindow(this, "TFORM_MAIN", [this](UINT message, WPARAM wParam, LPARAM lParam) {
        return WndProc(message, wParam, lParam);
    });
    hide();
}

// The window table lets go of the window when the form is destroyed; the
// components are the form's children.
const ViewerTable& TFORM_MAIN::GridViewers() const
{
    static const ViewerTable none{};
    // The table belongs to the program context, which outlives the grid.
    const std::shared_ptr<ViewerWindowGrid> grid = Context.Grid.lock();
    return grid != nullptr ? grid->Viewers() : none;
}

TFORM_MAIN::~TFORM_MAIN()
{
    StopCine();
    FreePaintDC();
}

void TFORM_MAIN::resizeEvent(QResizeEvent* event)
{
    TForm::resizeEvent(event);
    // Both panels are client-aligned: the background panel fills the window,
    // the image panel fills whichever of the two holds it.
    PAN_BACKGROUND->setGeometry(0, 0, this->width(), this->height());
    if (PAN_IMG_BACK->parentWidget() == PAN_BACKGROUND)
        PAN_IMG_BACK->setGeometry(1, 1, std::max(0, this->width() - 2), std::max(0, this->height() - 2));
    else
        PAN_IMG_BACK->setGeometry(0, 0, this->width(), this->height());
    FormResize();
}

bool TFORM_MAIN::HandleKeyPress(const QKeyEvent& event)
{
    const uint16_t code = VirtualKeyOf(event);
    // While the text tool edits a text, every key but Tab and Escape types
    // into it, also the characters that have no key code of their own.
    if (KeyPreview && code != VK_TAB && code != 0x1B /* Escape */ && EditingTextAnnotation()) {
        TypeIntoTextAnnotation(code, event.text(), event.modifiers());
        return true;
    }
    if (code == 0)
        return false;
    // The window's own navigation keys come first; what they take goes no
    // further.
    if (WndProc(CM_CHILDKEY, code, 0) == 1)
        return true;
    if (!KeyPreview)
        return false;
    uint16_t key = code;
    FormKeyDown(key, event.modifiers());
    return key == 0;
}

LRESULT TFORM_MAIN::WndProc(UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_USER + 1500) {
        ScrollTimerTimer();
        return 0;
    }
    if (message == WM_USER + 1700) {
        RepaintTiles(0, true);
        processPendingMessages();
        return 0;
    }
    if (message == CM_CHILDKEY) {
        switch (wParam) {
        case VK_TAB: {
            uint16_t key = VK_TAB;
            FormKeyDown(key, Qt::NoModifier);
            return 1;
        }
        case VK_NEXT:
            if (ViewerUpCalls.ShowNextSeriesPage)
                ViewerUpCalls.ShowNextSeriesPage(this);
            return 1;
        case VK_PRIOR:
            if (ViewerUpCalls.ShowPreviousSeriesPage)
                ViewerUpCalls.ShowPreviousSeriesPage(this);
            return 1;
        case VK_UP:
        case VK_LEFT:
        case VK_DOWN:
        case VK_RIGHT: {
            // A line step of the bar: the scroll handler repaints, or steps
            // the frame of a multi-frame image, and places the bar itself.
            const bool up = wParam == VK_UP || wParam == VK_LEFT;
            int32_t position = ScrollBar1->Position() + (up ? -1 : 1);
            bool doChange = true;
            ScrollBar1Scroll(up ? escLineUp : escLineDown, position, doChange);
            if (doChange)
                ScrollBar1->SetPosition(position);
            return 1;
        }
        default:
            return 0;
        }
    }
    return 0;
}

void TFORM_MAIN::FormShow()
{
    Edit1->resize(0, 0);
    if (!ApplyBounds)
        return;
    setGeometry(BoundsLeft, BoundsTop, BoundsWidth, BoundsHeight);
    PAN_IMG_BACK->setParent(this);
    PAN_IMG_BACK->setGeometry(0, 0, width(), height());
    PAN_IMG_BACK->show();
    processPendingMessages();
    LayoutTiles(TileLayoutCode);
    UpdateScrollRange();
    // Laying out clears the tiles; a window showing a series that is shown
    // again (a print page whose tab is chosen again) would stay black until
    // some later repaint.
    if (isVisible() && SeriesSlot < NO_SERIES_SLOT) {
        // A failed repaint leaves the tiles as they are; the next one retries.
        try {
            RepaintTiles(0, true);
        } catch (const std::exception& e) {
            QV_LOG(QV_LOG_WARN, "FormShow: repaint failed: " << e.what());
        } catch (...) {
            QV_LOG(QV_LOG_WARN, "FormShow: repaint failed");
        }
    }
}

void TFORM_MAIN::FormClose(TCloseAction&) {}

void TFORM_MAIN::FormResize()
{
    LayoutTiles(TileLayoutCode);
    Smooth = true;
    try {
        RepaintTiles(0, true);
    } catch (...) {
        // A failed repaint leaves the tiles as they are; the next one retries.
    }
}

void TFORM_MAIN::FreePaintDC()
{
    if (PaintDC == nullptr && PaintBitmap == nullptr)
        return;
    // The surface ends before the bitmap it paints on.
    PaintDC.reset();
    PaintBitmap.reset();
    PaintKey.clear();
    PaintTextBoxes.clear();
}

void TFORM_MAIN::ApplicationShowHint(TQVString&, bool&, THintInfo& hintInfo)
{
    hintInfo.HintColor = 10982219;
    hintInfo.HintMaxWidth = 12;
    hintInfo.HideTimeout = 10000;
}

// ---- handlers of other subsystems -------------------------------------------

// The repaint driver, the scroll bar's handlers and the scroll timers are in
// TFORM_MAIN_Repaint.cpp.

// The key handler, the wheel handler and the key filter are in
// TFORM_MAIN_Keys.cpp.

void TFORM_MAIN::PAN_TEMP_1_Click(TImage*)
{
    // The mouse-down and mouse-up handlers do the work.
}

void TFORM_MAIN::PAN_TEMP_1_DblClick(TImage*)
{
    if (DblClickOneViewport && ViewerUpCalls.ToggleMonitorLayout)
        ViewerUpCalls.ToggleMonitorLayout(this);
}

// The press and the release are in TFORM_MAIN_MousePress.cpp, the tools and
// the delayed start in TFORM_MAIN_MouseTools.cpp, the moves in
// TFORM_MAIN_MouseMove.cpp. Series paging is the controller form's
// (app/shell SeriesPaging.cpp).
