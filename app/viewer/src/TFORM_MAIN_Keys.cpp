// Keys and the wheel of a viewer window: the application-wide key filter that
// hands the window its key presses, the key handler and the wheel handler with
// its notch counting.

#include "TFORM_MAIN.h"

#include "ControllerGlobals.h"
#include "Cp1252.h"
#include "MagnifierState.h"
#include "MouseToolState.h"
#include "QVAnnotationPointList.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TChangeMagGlasForm.h"
#include "TElScrollBar.h"
#include "TFORM_MAIN_Repaint.h"
#include "TImage.h"
#include "TTimer.h"
#include "ViewerControllerCalls.h"
#include "ViewerStoreAccess.h"
#include "ViewerWindowGrid.h"
#include "WinEvent.h"
#include "WinKeyState.h"
#include "WinTime.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QKeyEvent>
#include <QWheelEvent>
#include <memory>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint16_t KeyBackspace = 0x08;
constexpr uint16_t KeyTab = 0x09;
constexpr uint16_t KeyReturn = 0x0D;
constexpr uint16_t KeyEscape = 0x1B;
constexpr uint16_t KeyDelete = 0x2E;
constexpr uint16_t KeyA = 0x41;
constexpr uint16_t KeyC = 0x43;
constexpr int32_t NotchDelta = 120;

// The viewer window a widget belongs to (the window itself or one of its
// controls), or null.
TFORM_MAIN* viewerOfWidget(QWidget* widget)
{
    for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (auto* viewer = dynamic_cast<TFORM_MAIN*>(w))
            return viewer;
    }
    return nullptr;
}

// Hands every key press inside a viewer window to the window before the
// control that has the focus. A key the window takes goes no further; one it
// leaves may be offered to the parents again, where the window does nothing
// with it.
class ViewerKeyFilter : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        TFORM_MAIN* viewer = viewerOfWidget(static_cast<QWidget*>(watched));
        return viewer != nullptr && viewer->HandleKeyPress(*static_cast<QKeyEvent*>(event));
    }
};

// Whether the typed text is one printable character that Windows-1252 can
// hold (the code page the annotation texts are written in).
bool TypableCharacter(const QString& typed)
{
    if (typed.size() != 1)
        return false;
    const char16_t u = typed.at(0).unicode();
    if (u < 0x20 || (u >= 0x7F && u < 0xA0))
        return false;
    return FitsCp1252(typed.toStdString());
}

} // namespace

void TFORM_MAIN::InstallViewerKeyFilter()
{
    static ViewerKeyFilter* installed = nullptr;
    auto* application = QCoreApplication::instance();
    if (installed != nullptr || application == nullptr)
        return;
    // The key-state tracker goes first, so that the filter (installed later,
    // asked first) still reads modifiers pressed before.
    InstallKeyStateTracker();
    installed = new ViewerKeyFilter();
    installed->setParent(application);
    application->installEventFilter(installed);
}

// ---- the key handler -------------------------------------------------------

void TFORM_MAIN::ResetAnnotationState()
{
    LastDrawPoint = DrawPoint{};
    CurrentAnnotation = nullptr;
    OpenAnnotationOwner = OpenAnnotationPlace{};
    GrabHandle = -1;
}

void TFORM_MAIN::FreeDrawingBackground()
{
    delete DrawingBackground;
    DrawingBackground = nullptr;
}

void TFORM_MAIN::FormKeyDown(uint16_t& key, Qt::KeyboardModifiers shift)
{
    if (key == KeyTab) {
        if (const std::shared_ptr<ViewerWindowGrid> grid = Context.Grid.lock()) {
            if ((GetAsyncKeyState(VirtualKeyShift) & 0x8000) != 0)
                grid->SelectPreviousViewport(nullptr);
            else
                grid->SelectNextViewport(nullptr);
        }
        // Auto-repeated presses must not race through the viewports. The
        // pause is an event wait, which serves the cine threads' steps.
        if (TabPause)
            TabPause();
        else
            WinEvent::create(true)->wait(100);
        key = 0;
        return;
    }
    if (key == KeyEscape) {
        if (const std::shared_ptr<ViewerWindowGrid> grid = Context.Grid.lock())
            grid->ResetMouseTool();
        ResetAnnotationState();
        RepaintTiles(0, true);
        key = 0;
        return;
    }

    // A key the window takes (set to 0) reaches no control.
    if (EditingTextAnnotation()) {
        TypeIntoTextAnnotation(key, QString(), shift);
        key = 0;
        return;
    }
    if (key == KeyDelete && CurrentMouseTool == MouseTool::SelectAnnotation && CurrentAnnotation != nullptr) {
        DeleteEditedAnnotation();
        key = 0;
        return;
    }
    const bool control = shift.testFlag(Qt::ControlModifier);
    if (control && key == KeyC) {
        CopyFirstTileToClipboard();
        key = 0;
        return;
    }
    if (control && key == KeyA) {
        ToggleAllMarks();
        key = 0;
    }
}

void TFORM_MAIN::CopyFirstTileToClipboard()
{
    const bool gui = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (gui)
        QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    if (Application != nullptr)
        Application->ProcessMessages();
    Sleep(1);
    if (gui) {
        QGuiApplication::clipboard()->setImage(PAN_TEMP_1->Picture());
        QApplication::restoreOverrideCursor();
    }
}

void TFORM_MAIN::ToggleAllMarks()
{
    const int32_t series = SeriesSlot;
    const SerieBilder* record =
        Store() != nullptr && Store()->IsSeriesLoaded(series) ? Store()->HasSerieBilder(series) : nullptr;
    if (record != nullptr) {
        const int32_t count = std::min(record->ImageCount, MAX_IMAGE_NUMBER);
        bool allMarked = true;
        for (int32_t i = 1; i <= count && allMarked; ++i) {
            const DataChange* change = LoadedDataChange(Store(), series, i);
            allMarked = change != nullptr && change->Marked;
        }
        for (int32_t i = 1; i <= count; ++i) {
            if (DataChange* change = LoadedDataChange(Store(), series, i))
                change->Marked = !allMarked;
        }
        if (!allMarked)
            RequestAllImages();
    }
    Loading = false;
    RepaintTiles(0, true);
}

bool TFORM_MAIN::EditingTextAnnotation() const
{
    return CurrentMouseTool == MouseTool::Text && CurrentAnnotation != nullptr &&
           CurrentAnnotation->GetType() == AnnotationText &&
           dynamic_cast<QVAnnotationText*>(CurrentAnnotation) != nullptr;
}

void TFORM_MAIN::TypeIntoTextAnnotation(uint16_t key, const QString& typed, Qt::KeyboardModifiers shift)
{
    auto* text = dynamic_cast<QVAnnotationText*>(CurrentAnnotation);
    if (text == nullptr)
        return;
    TImage* tile = LastMousePress.Tile != nullptr && LastMousePress.Viewer == this ? LastMousePress.Tile : PAN_TEMP_1;
    if (key == KeyReturn) {
        const TQVString content = text->GetText();
        TShiftState buttons = TShiftState::FromQt(shift, Qt::LeftButton);
        PAN_TEMP_1_MouseDown(tile, Qt::LeftButton, buttons, LastDrawPoint.X + TextWidthInAnnotationFont(content),
                             LastDrawPoint.Y + TextHeightInAnnotationFont(content));
        // No button is held: no hold tool may start from this press.
        ToolExecutionTimer->SetEnabled(false);
        return;
    }
    if (key == KeyBackspace) {
        TQVString content = text->GetText();
        // One character, not one byte, of the UTF-8 text.
        while (!content.empty() && (static_cast<unsigned char>(content.back()) & 0xC0) == 0x80)
            content.pop_back();
        if (!content.empty())
            content.pop_back();
        text->SetText(content);
    } else {
        if (!TypableCharacter(typed))
            return;
        text->SetText(text->GetText() + typed.toStdString());
    }
    text->Paint(this, tile, DrawingBackground);
}

void TFORM_MAIN::DeleteEditedAnnotation()
{
    // The annotation is edited on the tile of the last press, which may lie
    // in another viewer than the one that has the keyboard: the select tool
    // grabs in any viewer without selecting it, and the selected one keeps
    // the focus. That viewer removes it from the image its tile shows.
    TFORM_MAIN* owner = this;
    for (const auto& monitor : GridViewers()) {
        for (TFORM_MAIN* viewer : monitor) {
            if (viewer != nullptr && viewer == LastMousePress.Viewer)
                owner = viewer;
        }
    }
    TImage* tile =
        LastMousePress.Tile != nullptr && LastMousePress.Viewer == owner ? LastMousePress.Tile : owner->PAN_TEMP_1;
    owner->RemoveEditedAnnotation(owner->TileImageIndex(tile));
}

// ---- the wheel ----------------------------------------------------------------

void TFORM_MAIN::wheelEvent(QWheelEvent* event)
{
    // High-resolution wheels and touchpads send parts of a notch: they count
    // once they make up whole notches.
    m_wheelRemainder += event->angleDelta().y();
    const int32_t notches = m_wheelRemainder / NotchDelta;
    if (notches == 0) {
        event->accept();
        return;
    }
    m_wheelRemainder -= notches * NotchDelta;
    bool handled = false;
    FormMouseWheel(event->modifiers(), notches * NotchDelta, event->globalPosition().toPoint(), handled);
    event->setAccepted(handled);
}

void TFORM_MAIN::FormMouseWheel(Qt::KeyboardModifiers shift, int32_t wheelDelta, QPoint pos, bool& handled)
{
    const std::shared_ptr<ViewerWindowGrid> grid = Context.Grid.lock();
    TFORM_MAIN* under = grid != nullptr ? grid->FindViewerAt(pos.x(), pos.y()) : nullptr;
    if (ScrollKillAnnotation) {
        ResetAnnotationState();
        LastMeasurement[MeasuredAngle] = 0.0f;
        LastMeasurement[MeasuredDistance] = 0.0f;
        LastMeasurement[MeasuredArea] = 0.0f;
        FreeDrawingBackground();
    }
    // While the magnifier is dragged the wheel zooms it, whichever viewer
    // lies under it.
    if (under != nullptr && !MagnifierDrag) {
        if (ScrollFocusHandlingNeu) {
            if (!under->Selected) {
                grid->SelectViewport(under, nullptr, true, true);
                handled = true;
                return;
            }
        } else if (under != this) {
            if (Store() == nullptr || !Store()->IsSeriesLoaded(under->SeriesSlot))
                return;
            grid->SelectViewport(under, nullptr, true, true);
            handled = true;
            return;
        }
    }

    // Direction 1 here means towards lower positions; the bar's scroll event
    // sets it again by its own rule.
    const int32_t direction = wheelDelta < 0 ? 2 : 1;
    ScrollDirection = direction;
    const int32_t notches = std::abs(wheelDelta / NotchDelta);
    LastScrollTick = TickCount ? TickCount() : GetTickCount();
    if (WheelAcceleration || shift.testFlag(Qt::ControlModifier)) {
        PendingScrollOffset = direction == 2 ? (notches - 1) * WheelAccelerationMulti
                                             : WheelAccelerationMulti * (1 - notches);
    }

    if (MagnifierDrag) {
        // With the button held the wheel comes to the viewer that has the
        // pointer, not to the magnifier over it: each notch is a step of the
        // magnifier's own, which repaints it at the new factor.
        for (int32_t step = 0; step < std::max(notches, 1); ++step) {
            if (ChangeMagGlasForm != nullptr && ChangeMagGlasForm->isVisible())
                ChangeMagGlasForm->WheelStep(wheelDelta, pos);
            else
                StepMagnifierZoom(wheelDelta);
        }
        return;
    }
    // A line step of the bar, as the arrow keys make it: the scroll handler
    // adds the pending rows and repaints.
    const bool up = direction == 1;
    int32_t position = ScrollBar1->Position() + (up ? -1 : 1);
    bool doChange = true;
    ScrollBar1Scroll(up ? escLineUp : escLineDown, position, doChange);
    if (doChange)
        ScrollBar1->SetPosition(position);
    handled = true;
}
