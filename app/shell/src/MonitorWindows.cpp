/*
 * Builds one frame window for each used monitor record and fills it with a side panel, a menu
 * band, two thin edge bars and its viewers, all entered in tables under the same index.
 * CreateMonitorWindows makes the frames first, then applies the start layout and shows them, and
 * only then adds the report and portal forms and fills the bands and viewers. When a frame changes
 * its size, MonitorFormResize writes the new size into the record, refits the skin picture and
 * runs the layout again. Layout, skin and message handling are reached through the functions in
 * Calls, which are preset to the program's own.
 */
#include "MonitorWindows.h"

#include "LayoutMetrics.h"
#include "MenuBandCalls.h"
#include "MonitorLayoutCalls.h"
#include "MonitorWindowsEdgeBar.h"
#include "ProgramContext.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "SkinCalls.h"
#include "SkinPictures.h"
#include "TApplication.h"
#include "TFORM_MAIN.h"
#include "TMonitorFormular.h"
#include "TNEWDATAFORM.h"
#include "TNEWPANELFORM.h"
#include "TNEWTOPFORM_R.h"
#include "TREPORT_FORM.h"
#include "TWebPortalViewer.h"
#include "ViewerHooks.h"
#include "WinWindows.h"

#include <QWidget>

#include <algorithm>

namespace {

constexpr const char* FrameCaption = "Devodir - Quorvel GmbH & CoKG";
constexpr int32_t SkinMinimumSize = 1200;
const QColor TopEdgeGrey(102, 102, 102);

// Gives null for an index past the table or past MonitorCount, and for an empty entry, so callers
// need just one test. The record still belongs to the table.
MonitorRecord* Record(size_t i)
{
    if (i >= MonitorTable.size() || static_cast<int32_t>(i) >= MonitorCount)
        return nullptr;
    return MonitorTable[i].get();
}

void SetBlack(QWidget* widget)
{
    // Without this a child widget would not paint its own background and the black palette colour
    // would have no effect.
    widget->setAutoFillBackground(true);
    QPalette colours = widget->palette();
    colours.setColor(QPalette::Window, Qt::black);
    widget->setPalette(colours);
}

void MakeSizeable(TMonitorFormular* frame)
{
    // Changing a window flag makes Qt hide the window, so a frame that was already visible must be
    // shown again afterwards, as CreateMonitorWindows does.
    frame->setWindowFlag(Qt::FramelessWindowHint, false);
}

void MakeBorderless(TMonitorFormular* frame)
{
    frame->setWindowFlag(Qt::FramelessWindowHint, true);
}

} // namespace

// Frees monitor i's frame window with everything it holds, and forgets the
// table entries that went with it.
void MonitorWindowBuilder::freeFrame(size_t i)
{
    TMonitorFormular* old = MonitorFrames[i];
    if (old == nullptr)
        return;
    // The tables are cleared before the delete, so code that runs while the frame is being
    // destroyed finds null instead of a dying window. Panel, band and viewers are children of the
    // frame and go with it.
    MonitorFrames[i] = nullptr;
    SidePanels[i] = nullptr;
    MenuBands[i] = nullptr;
    m_context.Viewers[i].fill(nullptr);
    // The report and portal forms are created under the frame of monitor 0, so their pointers end
    // with that frame.
    if (i == 0) {
        ReportForm = nullptr;
        PortalViewer = nullptr;
    }
    try {
        delete old;
    } catch (...) {
        // A frame that cannot be freed cleanly is left behind.
    }
}

void FitSkinBackground(QImage& picture, int32_t maxWidth, int32_t maxHeight)
{
    if (picture.isNull())
        return;
    // Neither side falls below SkinMinimumSize: for monitors of at most 1920 x 1080 the picture
    // becomes 1920 x 1200. The proportions of the source are not kept.
    const QSize size = SkinBackgroundSize(maxWidth, maxHeight);
    const int32_t width = size.width();
    const int32_t height = size.height();
    // The stretched picture covers the whole new one: it is the new picture
    // itself, with no black picture filled first and copied over (every start
    // pays for each picture of the screen's size it touches).
    QImage resized = picture.convertToFormat(QImage::Format_RGB32)
                         .scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Smooth scaling may return another pixel format; this makes sure SetSkinBitmapAlpha receives
    // RGB32.
    if (resized.format() != QImage::Format_RGB32)
        resized = resized.convertToFormat(QImage::Format_RGB32);
    picture = std::move(resized);
    SetSkinBitmapAlpha(picture);
}

QSize SkinBackgroundSize(int32_t maxWidth, int32_t maxHeight)
{
    return {std::max(maxWidth, SkinMinimumSize), std::max(maxHeight, SkinMinimumSize)};
}

// Each call is preset to the program's function and can be replaced one by one. The leading :: is
// needed because the members carry the same names and would otherwise be found first.
MonitorWindowCalls::MonitorWindowCalls()
    : SetMonitorLayout([](int32_t monitor, int32_t layout) { ::SetMonitorLayout(monitor, layout); }),
      ShowSidePanelAtEdge([](QWidget* bar) { ::ShowSidePanelAtEdge(bar); }),
      TopBottomMove([](QWidget* bar) { ::TopBottomMove(bar); }),
      RebuildMenuBand([](TNEWTOPFORM_R* band) {
          if (band == nullptr)
              return;
          // The rebuilt band is given its last clicked tab again, so the user stays in the same
          // section.
          band->BuildMenuBand();
          band->MainMenuImageClick(band->LastClickedTab);
      }),
      RelayoutMonitors([](TNEWTOPFORM_R* band, TMonitorFormular* frame) { ::RelayoutMonitors(band, frame); }),
      SkinBackground([] { return SkinBackgroundPicture(); }),
      ProcessMessages([] {
          if (Application != nullptr)
              Application->ProcessMessages();
      })
{
}

void MonitorWindowBuilder::processMessages()
{
    if (Calls.ProcessMessages)
        Calls.ProcessMessages();
}

void MonitorWindowBuilder::CreateMonitorWindows()
{
    for (size_t i = 0; i < MonitorSlots; ++i) {
        const MonitorRecord* record = Record(i);
        if (record != nullptr && record->Used)
            createMonitor(i);
    }

    for (size_t i = 0; i < MonitorSlots; ++i) {
        const MonitorRecord* record = Record(i);
        TMonitorFormular* frame = MonitorFrames[i];
        if (record == nullptr || !record->Used || frame == nullptr)
            continue;
        // The new frame still has Tag -1, so the start layout is not mistaken for one already
        // shown.
        Calls.SetMonitorLayout(static_cast<int32_t>(i), VPstart);
        frame->KeyPreview = true;
        frame->Show();
        if (MoveableMonitors) {
            MakeSizeable(frame);
            frame->resize(800, 540);
            frame->Show();
        } else {
            frame->setGeometry(record->Left, record->Top, record->Width, record->Height);
        }
    }

    ReportForm = new TREPORT_FORM(MonitorFrames[0]);
    ReportForm->Hide();
    // A stored size of 0 leaves that side of the form as it was created. Width and height are set
    // separately, each keeping the other's current value.
    if (frmReportBrowserWidth != 0)
        ReportForm->resize(frmReportBrowserWidth, ReportForm->height());
    if (frmReportBrowserHeight != 0)
        ReportForm->resize(ReportForm->width(), frmReportBrowserHeight);

    PortalViewer = new TWebPortalViewer(MonitorFrames[0]);
    PortalViewer->Hide();

    for (size_t i = 0; i < MonitorSlots; ++i) {
        if (MenuBands[i] != nullptr)
            MenuBands[i]->FillMenuSection(1);
        processMessages();
        for (TFORM_MAIN* viewer : m_context.Viewers[i]) {
            if (viewer == nullptr)
                continue;
            viewer->SeriesSlot = 999;
            viewer->UpdateScrollRange();
            viewer->RepaintTiles(0, true);
            processMessages();
        }
    }
}

void MonitorWindowBuilder::createMonitor(size_t i)
{
    // The record must exist; CreateMonitorWindows calls this only for used ones.
    const MonitorRecord& record = *MonitorTable[i];
    // Starting size of the viewers, a quarter of the area beside the panel and below the band:
    // 1920 x 1080 with a panel of 320 and a band of 60 gives 800 x 510. The layout engines set the
    // final size.
    const int32_t halfWidth = (record.Width - SidePanelWidth) / 2;
    const int32_t halfHeight = (record.Height - MenuBandHeight) / 2;
    const auto monitor = static_cast<intptr_t>(i);

    // A frame left from an earlier call is removed first, so building the windows again replaces
    // them instead of doubling them.
    freeFrame(i);
    auto* frame = new TMonitorFormular(nullptr);
    MonitorFrames[i] = frame;
    SetBlack(frame);
    if (MoveableMonitors) {
        MakeSizeable(frame);
        frame->resize(1200, 950);
    } else {
        MakeBorderless(frame);
        frame->setGeometry(record.Left, record.Top, record.Width, record.Height);
    }
    frame->KeyPreview = true;
    // No layout has the code -1. With 0 here, a start layout of 0 would be taken as already shown
    // and skipped.
    frame->Tag = -1;
    frame->OnClose = [](TCloseAction& action) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->MonitorFrameClose(action);
    };
    frame->SetCaption(FrameCaption);
    frame->OnResize = [this, frame] { MonitorFormResize(frame); };

    // The panel's pages need their monitor while they are built.
    auto* panel = new TNEWPANELFORM(frame, record.MonitorID);
    SidePanels[i] = panel;
    panel->MonitorNumber = record.MonitorID;
    if (SidePanelWidth != 0) {
        // The flag Qt::Widget turns the form from a window of its own into a part of the frame.
        // With a panel width of 0 the panel exists but is never placed.
        panel->setParent(frame, Qt::Widget);
        // A form placed into another stays hidden until it is shown.
        panel->Hide();
        if (!SidePanelAutoHide)
            panel->Show();
        // Menu 1 puts the panel at the left, one pixel in, which leaves column 0 to the edge bar.
        // Otherwise it goes to the right: 1920 - 320 - 1 = 1599, with a width of 319.
        const int32_t left = record.Menu == 1 ? 1 : record.Width - SidePanelWidth - 1;
        const int32_t top = HideTopMenu ? 0 : MenuBandHeight;
        const int32_t height = HideTopMenu ? frame->height() : frame->height() - MenuBandHeight;
        panel->setGeometry(left, top, SidePanelWidth - 1, height);
        processMessages();
    }

    auto* leftBar = new EdgeBar(frame, Qt::black);
    leftBar->setGeometry(0, 0, 1, frame->height());
    leftBar->Tag = monitor;
    leftBar->OnMouseMove = [this, leftBar] { Calls.ShowSidePanelAtEdge(leftBar); };

    auto* band = new TNEWTOPFORM_R(frame, MenuBandCommandCalls(m_context.Viewers, m_context.Store));
    MenuBands[i] = band;
    band->setParent(frame, Qt::Widget);
    band->setGeometry(0, 0, frame->width(), MenuBandHeight - 1);
    band->MonitorIndex = record.MonitorID;
    band->Show();
    processMessages();
    if (MoveableMonitors)
        band->OnMouseDown = [this, band](Qt::MouseButton, QPoint) { TopFormMouseDown(band); };
    if (HideTopMenu)
        band->Hide();

    auto* topBar = new EdgeBar(frame, TopEdgeGrey);
    topBar->setGeometry(0, -1, frame->width(), 1);
    topBar->AlignToTop();
    topBar->Tag = monitor;
    topBar->OnMouseMove = [this, topBar] { Calls.TopBottomMove(topBar); };

    for (size_t j = 0; j < ViewportsPerMonitor; ++j) {
        // The constructor receives j + 1, while the table and the caption count from 0: the viewer
        // at place 9 is captioned "Viewport 9" but is given 10.
        auto* viewer = new TFORM_MAIN(frame, ViewerWindowContext(), SidePanelWidth, MenuBandHeight, halfWidth,
                                      halfHeight, static_cast<int32_t>(j) + 1, 1);
        m_context.Viewers[i][j] = viewer;
        viewer->setParent(frame, Qt::Widget);
        // Viewers stay hidden until a layout engine places and shows those it needs.
        viewer->Hide();
        viewer->KeyPreview = true;
        viewer->SetCaption("Viewport " + TQVString(static_cast<int32_t>(j)));
        viewer->MonitorIndex = record.MonitorID;
        processMessages();
    }
}

void MonitorWindowBuilder::MonitorFormResize(QObject* sender)
{
    QV_LOG(QV_LOG_TRACE, "Monitor Resize was triggert.");
    if (!AllowMonitorResize) {
        QV_LOG(QV_LOG_INFO, "Monitor Resize is disabled.");
        return;
    }
    QV_LOG(QV_LOG_INFO, "Try to adjust Devodir UI on new resolution");
    const auto found = std::find(MonitorFrames.begin(), MonitorFrames.end(), sender);
    // A null sender would match an empty entry of MonitorFrames, so finding an entry is not
    // enough.
    if (sender == nullptr || found == MonitorFrames.end())
        return;
    const auto i = static_cast<size_t>(found - MonitorFrames.begin());
    TMonitorFormular* frame = *found;
    MonitorRecord* record = MonitorTable[i].get();
    if (record == nullptr)
        return;

    // Very small sizes are dropped before the record is touched, so it keeps the last usable size.
    // A side of exactly 200 is still refused.
    if (frame->width() <= 200 || frame->height() <= 200)
        return;
    record->Width = frame->width();
    record->Height = frame->height();
    record->Left = frame->x();
    record->Top = frame->y();
    // Keep the record whole: Right and Bottom follow Left, Top, Width, Height.
    record->Right = record->Left + record->Width;
    record->Bottom = record->Top + record->Height;

    // One skin picture serves all monitors, so the largest width and the largest height are sought
    // independently: 1920 x 1200 beside 1080 x 1920 asks for 1920 x 1920.
    int32_t maxWidth = 0;
    int32_t maxHeight = 0;
    for (size_t n = 0; n < MonitorTable.size() && static_cast<int32_t>(n) < MonitorCount; ++n) {
        if (MonitorTable[n] == nullptr)
            continue;
        maxWidth = std::max(maxWidth, MonitorTable[n]->Width);
        maxHeight = std::max(maxHeight, MonitorTable[n]->Height);
    }
    if (QImage* skin = Calls.SkinBackground ? Calls.SkinBackground() : nullptr) {
        // From the program's skin folder, whatever the current folder is.
        const TQVString path = SkinFilePath("aurorabig.bmp");
        // Loading into a separate picture leaves the present skin intact if the file cannot be
        // read. Starting from the file also avoids stretching an already stretched picture again
        // and again.
        QImage reloaded;
        if (reloaded.load(QString::fromStdString(path))) {
            *skin = std::move(reloaded);
            FitSkinBackground(*skin, maxWidth, maxHeight);
        } else {
            QV_LOG(QV_LOG_ERROR, "Cannot load " << path);
        }
    }

    TNEWTOPFORM_R* band = MenuBands[i];
    Calls.RebuildMenuBand(band);
    // The frame's own Tag is passed as the code, so without this flag the engine would see no
    // change and return. SetMonitorLayout clears it when it has run.
    ForceLayout = true;
    Calls.SetMonitorLayout(static_cast<int32_t>(i), static_cast<int32_t>(frame->Tag));
    Calls.RelayoutMonitors(band, frame);
}

LRESULT MonitorWindowBuilder::TopFormMouseDown(QObject* sender)
{
    auto* band = dynamic_cast<TNEWTOPFORM_R*>(sender);
    if (band == nullptr)
        return 0;
    const int32_t monitor = band->MonitorIndex;
    if (monitor < 0 || static_cast<size_t>(monitor) >= MonitorFrames.size())
        return 0;
    TMonitorFormular* frame = MonitorFrames[static_cast<size_t>(monitor)];
    if (frame == nullptr)
        return 0;
    // A widget still holding the mouse would keep the movements from the window move started
    // below.
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    BringWindowToTop(frame->Handle());
    // Windows now moves the frame as if it were dragged by its title bar, and the call returns
    // only when the move has ended.
    return SendMessageA(frame->Handle(), WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
}
