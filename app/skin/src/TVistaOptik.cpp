// The skin engine's own work: construction, the caption, the background, and
// the form events it takes over. The theme operations are in
// TVistaOptikTheme.cpp.

#include "TVistaOptik.h"

#include "GdiBlend.h"
#include "GdiDrawing.h"
#include "LayoutMetrics.h"
#include "OutputDebugString.h"
#include "QVIconImporter.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "SkinCalls.h"
#include "SkinPictures.h"
#include "TApplication.h"
#include "TForm.h"
#include "TImage.h"
#include "TScreen.h"
#include "TTimer.h"
#include "WinCursorPos.h"
#include "WinWindows.h"
#include "WindowMoveLoop.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPainter>

#include <algorithm>
#include <array>

namespace {

constexpr uint32_t ExStyleNoActivate = 0x08000000u;
constexpr uint32_t ExStyleLayered = 0x00080000u;
constexpr int32_t ActivationInterval = 100;
constexpr int32_t CaptionImageTag = -1000;
// Window-manager resizes of bordered skinned forms stop here.
constexpr int32_t MaxBorderedWidth = 1400;
constexpr int32_t MaxBorderedHeight = 1600;
// Alpha values of the blends.
constexpr uint8_t BackgroundAlpha = 120;
constexpr uint8_t CaptionOverlayAlpha = 140;
constexpr uint8_t LogoAlpha = 30;
// The layered form's opacity while it is dragged.
constexpr double DragOpacity = 160.0 / 255.0;

// Each colour byte lowered by `by`, wrapping within the byte.
QColor Lowered(const QColor& colour, int by)
{
    const auto byte = [by](int v) { return static_cast<int>(static_cast<uint8_t>(v - by)); };
    return QColor(byte(colour.red()), byte(colour.green()), byte(colour.blue()));
}

BlendFunction Constant(uint8_t alpha)
{
    BlendFunction blend;
    blend.SourceConstantAlpha = alpha;
    blend.PerPixelAlpha = true;
    return blend;
}

// The logo's width at height `height`, with the ratio held as a float.
int32_t LogoWidth(const QImage& logo, int32_t height)
{
    if (logo.isNull() || logo.height() == 0)
        return 0;
    const float ratio = static_cast<float>(height) / static_cast<float>(logo.height());
    return static_cast<int32_t>(static_cast<float>(logo.width()) * ratio);
}

} // namespace

TVistaOptik* SkinOf(const QWidget* form)
{
    if (form == nullptr)
        return nullptr;
    // The engine has no meta-object of its own: found by its C++ type.
    for (QObject* child : form->children()) {
        if (auto* skin = dynamic_cast<TVistaOptik*>(child))
            return skin;
    }
    return nullptr;
}

TVistaOptik::TVistaOptik(TForm* form, int32_t glyphNumber, bool autoClose, bool dropShadow, bool layered,
                         bool captionOnSheet, bool noCaption, int32_t backgroundX, int32_t backgroundY)
    : QObject(form),
      MoveLoop([](QWidget* window, QPoint start) { RunWindowMoveLoop(window, start); }),
      m_form(form),
      m_dropShadow(dropShadow),
      m_layered(layered),
      m_glyphNumber(glyphNumber),
      m_backgroundX(backgroundX),
      m_backgroundY(backgroundY),
      m_captionOnSheet(captionOnSheet),
      m_noCaption(noCaption),
      m_pinned(!autoClose)
{
    // Closing the controller form ends the program.
    CloseProgram = [] {
        if (SkinWindowButtonCalls.CloseProgram)
            SkinWindowButtonCalls.CloseProgram();
    };
    if (m_form == nullptr)
        return;
    // 2. Topmost, and the extended style replaced by "no activate" (recorded:
    // the window system has no such style here).
    if (m_form->isWindow()) {
        if (HWND window = FindWindowOfReceiver(m_form))
            SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        else
            m_form->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    m_form->setProperty("ExtendedWindowStyle", ExStyleNoActivate);
    // 4. The pictures, read by the first skin of the process.
    SkinPictures();
    // 5.-7.
    attach();
    if (!noCaptionImage())
        createCaption();
    hookPaint();
}

TVistaOptik::~TVistaOptik() = default;

int32_t TVistaOptik::captionHeight() const
{
    return SkinTitleSize;
}

QRegion TVistaOptik::CornerRegion(int32_t width, int32_t height)
{
    QRegion region(0, 0, width, height);
    region -= QRegion(0, 0, 10, 10);
    region -= QRegion(width - 10, 0, 10, 10);
    region += QRegion(0, 0, 20, 20, QRegion::Ellipse);
    region += QRegion(width - 20, 0, 21, 20, QRegion::Ellipse);
    return region;
}

bool TVistaOptik::eventFilter(QObject* watched, QEvent* event)
{
    // A caption set on the form itself, not through SetCaption, shows too.
    if (watched == m_form && event->type() == QEvent::WindowTitleChange)
        DrawCaption(false);
    if (event->type() == QEvent::MouseButtonPress) {
        if (const auto* widget = qobject_cast<const QWidget*>(watched);
            widget != nullptr && widget->window() != m_form)
            m_clickedElsewhere = true;
    }
    return false;
}

void TVistaOptik::ShownAgain()
{
    m_activeSinceShow = false;
    m_closeOnClickOnly = true;
    m_clickedElsewhere = false;
    if (!m_watchingClicks && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->installEventFilter(this);
        m_watchingClicks = true;
    }
}

void TVistaOptik::ActivationTakenAway()
{
    m_activeSinceShow = true;
    m_closeOnClickOnly = false;
}

void TVistaOptik::applyCornerRegion()
{
    m_form->setMask(CornerRegion(m_form->width(), m_form->height()));
    m_form->update();
}

void TVistaOptik::attach()
{
    if (!noCaptionImage())
        applyCornerRegion();
    QPalette palette = m_form->palette();
    palette.setColor(QPalette::Window, SkinBaseColor);
    palette.setColor(QPalette::WindowText, SkinFontColor);
    m_form->setPalette(palette);
    m_form->setAutoFillBackground(false);

    m_form->installEventFilter(this);
    if (m_form->OnShow)
        m_savedOnShow = m_form->OnShow;
    m_form->OnShow = [this] { showHandler(); };
    if (m_form->OnResize)
        m_savedOnResize = m_form->OnResize;
    m_form->OnResize = [this] { resizeHandler(); };
    m_form->OnCanResize = [this](int32_t& width, int32_t& height, bool& resize) {
        canResizeHandler(width, height, resize);
    };
    if (!m_form->BorderNone() && m_form->isWindow())
        m_form->setMaximumSize(MaxBorderedWidth, MaxBorderedHeight);

    // The class's drop shadow is the window manager's; layered windows get
    // their opacity only while dragged.
    m_form->setProperty("ClassDropShadow", m_dropShadow);
    if (m_layered) {
        m_form->setProperty("ExtendedWindowStyle", ExStyleNoActivate | ExStyleLayered);
        m_form->setWindowOpacity(1.0);
    }

    m_form->setFont(FormFont());
}

QFont TVistaOptik::FormFont()
{
    QFont font(QString::fromStdString(GlobalFontName));
    font.setPointSize(std::max(1, DefaultFontSize));
    return font;
}

void TVistaOptik::createCaption()
{
    m_captionImage = new TImage(m_form);
    m_captionImage->setObjectName(QStringLiteral("VistaOptikCaption"));
    m_captionImage->Tag = CaptionImageTag;
    m_captionImage->setGeometry(0, 0, m_form->width(), captionHeight());
    // Its picture comes from DrawCaption below.
    m_captionImage->OnMouseEnter = [this] { CaptionMouseEnter(); };
    m_captionImage->OnMouseLeave = [this] { CaptionMouseLeave(); };
    m_captionImage->OnMouseMove = [this](TShiftState, int32_t x, int32_t y) { CaptionMouseMove(x, y); };
    m_captionImage->OnMouseDown = [this](Qt::MouseButton button, TShiftState, int32_t x, int32_t y) {
        CaptionMouseDown(button, x, y);
    };
    m_captionImage->OnMouseUp = [this](Qt::MouseButton button, TShiftState, int32_t x, int32_t y) {
        CaptionMouseUp(button, x, y);
    };
    m_captionImage->raise();
    m_captionImage->show();
    // The caption stands at the top of the form like a top-aligned control:
    // a form whose face is laid out keeps its content below it. (Forms that
    // place their controls themselves start them below the caption.)
    if (QLayout* layout = m_form->layout()) {
        QMargins margins = layout->contentsMargins();
        margins.setTop(margins.top() + captionHeight());
        layout->setContentsMargins(margins);
    }
    DrawCaption(false);
}

void TVistaOptik::hookPaint()
{
    m_form->OnPaint = [this](QPainter& canvas) { PaintBackground(canvas); };
    m_form->update();
}

void TVistaOptik::SetCaption(const TQVString& text)
{
    m_form->SetCaption(text);
    DrawCaption(false);
}

void TVistaOptik::drawButtonCell(QImage& bitmap, const QRect& cell, bool hover, bool pressedHere)
{
    const SkinPictureSet& skin = SkinPictures();
    DrawButtonCell(bitmap, cell, hover && pressedHere ? skin.BackClick : hover ? skin.BackOver : skin.BackDef);
}

void TVistaOptik::DrawButtonCell(QImage& bitmap, const QRect& cell, const QImage& back)
{
    QPainter(&bitmap).fillRect(cell, SkinButtonCellColor);
    if (!back.isNull())
        TransparentBlt(bitmap, cell.x(), cell.y(), cell.width(), cell.height(), back, 0, 0, back.width(),
                       back.height(), SkinKeyColor);
}

void TVistaOptik::DrawCaption(bool forceActive)
{
    if (noCaptionImage() || m_captionImage == nullptr)
        return;
    const SkinPictureSet& skin = SkinPictures();
    const int32_t w = std::max(1, m_captionImage->width());
    const int32_t h = std::max(1, captionHeight());
    m_closeRect = QRect(w - 57, 0, 40, 16);
    m_pinRect = QRect(w - 98, 0, 41, 16);

    // Everything the caption shows is taken now but its glyph; the picture
    // itself, with the glyph, is drawn now for a shown form, else when the
    // form first shows it (the start makes many hidden forms whose captions
    // nobody sees yet).
    const bool active = Screen->ActiveForm() == m_form || forceActive;
    const int32_t points = DefaultFontSize + CaptionFontSizeDiff;
    const int32_t glyphSize = GlyphSizeFor(points);
    struct CaptionCell
    {
        QRect rect;
        bool hover;
    };
    const bool pressed = m_pressed;
    auto draw = [w, h, active, points, glyphSize, pressed,
                 cells = std::array<CaptionCell, 2>{CaptionCell{m_closeRect, m_hoverClose && m_mouseInCaption},
                                                    CaptionCell{m_pinRect, m_hoverPin && m_mouseInCaption}},
                 aurora = skin.Aurora, backDef = skin.BackDef, backOver = skin.BackOver, backClick = skin.BackClick,
                 strip = m_pinned ? skin.CaptionGlyphsPinned : skin.CaptionGlyphs,
                 title = QString::fromStdString(m_form->Caption()),
                 dpi = m_form->logicalDpiY() > 0 ? m_form->logicalDpiY() : 96, quality = FontQuality,
                 fontName = TQVString(CaptionFontName), glyphNumber = m_glyphNumber]() -> QImage {
        QImage work(w, h, QImage::Format_ARGB32);
        work.fill(0);
        SetSkinBitmapAlpha(work);
        const int by = active ? 5 : 25;
        const QColor base = Lowered(SkinBaseColor, by);
        const QColor gradient = Lowered(SkinGradientColor, by);
        PaintVerticalGradient(work, 0, 0, w, h / 2, base, gradient);
        PaintVerticalGradient(work, 0, h / 2, w, h / 2, gradient, base);
        AlphaBlend(work, 0, 0, w, h, aurora, 0, 0, w, h, Constant(CaptionOverlayAlpha));
        // In the caption the close cell lights only while the mouse is inside.
        for (const CaptionCell& cell : cells)
            DrawButtonCell(work, cell.rect, cell.hover && pressed ? backClick : cell.hover ? backOver : backDef);
        if (!strip.isNull())
            TransparentBlt(work, w - strip.width() - 15, 0, strip.width(), strip.height(), strip, 0, 0,
                           strip.width(), strip.height(), SkinKeyColor);

        // Title: shadow, then text one pixel up and left.
        const int32_t titleX = TitleXFor(glyphSize);
        const auto font = CreateFont(-MulDiv(points, dpi, 72), 0, 0, 0, 700, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                     CLIP_DEFAULT_PRECIS, static_cast<uint32_t>(quality), DEFAULT_PITCH, fontName);
        {
            QPainter painter(&work);
            painter.setFont(font->Font);
            const int ascent = painter.fontMetrics().ascent();
            // A title too long for a narrow form ends, elided, before the pin
            // cell instead of running over the pin and close buttons.
            const int32_t room = std::max(0, (w - 98) - titleX - 4);
            const QString shown = painter.fontMetrics().elidedText(title, Qt::ElideRight, room);
            painter.setPen(SkinTextShadowColor);
            painter.drawText(titleX, 3 + ascent, shown);
            painter.setPen(SkinCaptionTextColor);
            painter.drawText(titleX - 1, 2 + ascent, shown);
        }

        // Glyph, its top-left pixel's colour transparent (loaded with the
        // picture, so a hidden form's caption loads it when it first shows).
        const std::unique_ptr<QImage> glyph =
            IconImporter ? IconImporter->LoadGlyph(glyphNumber, glyphSize, glyphSize, true)
                         : QVIconImporter().LoadGlyph(glyphNumber, glyphSize, glyphSize, true);
        if (glyph && !glyph->isNull())
            TransparentBltTopLeftKey(work, 5, 3, glyphSize, glyphSize, *glyph);
        return work;
    };
    if (m_form->isVisible())
        m_captionImage->SetPicture(draw());
    else
        m_captionImage->SetPictureLater(std::move(draw));
    m_captionImage->Repaint();
}

void TVistaOptik::PaintBackground(QPainter& canvas)
{
    const SkinPictureSet& skin = SkinPictures();
    const int32_t w = m_form->width();
    const int32_t h = m_form->height();
    if (w <= 0 || h <= 0)
        return;
    QImage face(w, h, QImage::Format_ARGB32);
    face.fill(SkinBaseColor);
    const int32_t y0 = noCaptionImage() ? 0 : captionHeight();
    const int32_t logoHeight = MenuBandHeight - 24;
    const bool kvLoaded = !skin.KV.isNull();
    if (m_cornerImage != nullptr && kvLoaded)
        AlphaBlend(face, 15, 4, LogoWidth(skin.KV, logoHeight), logoHeight, skin.KV, 0, 0, skin.KV.width(),
                   skin.KV.height(), Constant(LogoAlpha));
    if (m_bandImage != nullptr) {
        if (kvLoaded) {
            const int32_t logoWidth = LogoWidth(skin.KV, logoHeight);
            AlphaBlend(face, w - logoWidth - 15, skin.BandGlyphsPinned.height() + 4, logoWidth, logoHeight, skin.KV,
                       0, 0, skin.KV.width(), skin.KV.height(), Constant(LogoAlpha));
        }
        if (!skin.Home.isNull() && !UseDatabase)
            AlphaBlend(face, 5, 3, LogoWidth(skin.Home, MenuBandHeight), MenuBandHeight, skin.Home, 0, 0,
                       skin.Home.width(), skin.Home.height(), Constant(LogoAlpha));
    }
    if (m_captionOnSheet)
        AlphaBlend(face, 0, y0, w, h - y0, skin.AuroraSheet, 200, 70, w, h - y0, Constant(BackgroundAlpha));
    else
        AlphaBlend(face, 0, y0, w, h - y0, skin.Aurora, m_backgroundX, m_backgroundY, w, h - y0,
                   Constant(BackgroundAlpha));
    const QImage& bottom = MenuPieces().Bottom;
    if (m_bandImage != nullptr && !bottom.isNull())
        TransparentBlt(face, 0, h - bottom.height(), bottom.width(), bottom.height(), bottom, 0, 0, bottom.width(),
                       bottom.height(), SkinKeyColor);
    canvas.drawImage(0, 0, OpaqueView(face));
}

// ---- show, resize, activation ------------------------------------------------

void TVistaOptik::showHandler()
{
    if (m_savedOnShow) {
        const auto handler = m_savedOnShow;
        handler();
    }
    if (m_bandImage == nullptr)
        startActivationTimer();
    m_drawnActive = false;
    m_activeSinceShow = false;
    m_closeOnClickOnly = false;
    DrawCaption(true);
}

void TVistaOptik::startActivationTimer()
{
    auto* timer = new TTimer(m_form);
    timer->SetInterval(ActivationInterval);
    timer->OnTimer = [this, timer] { CheckActivation(timer); };
    m_activationTimers.emplace_back(timer);
}

std::vector<TTimer*> TVistaOptik::ActivationTimers() const
{
    std::vector<TTimer*> timers;
    for (const QPointer<TTimer>& timer : m_activationTimers) {
        if (timer)
            timers.push_back(timer.data());
    }
    return timers;
}

void TVistaOptik::CheckActivation(TTimer* timer)
{
    const bool active = Screen->ActiveForm() == m_form;
    m_activeSinceShow = m_activeSinceShow || active;
    // An auto-close form closes when it loses activation, so only once it
    // has had it: a window manager may never activate a new window (or
    // there is none, as under Xvfb), and the form would vanish unseen.
    // While a button is held the click decides, not the activation it moved
    // (a window manager activates the clicked window at the press): a right
    // click on a viewer brings this form up again at its release.
    if (m_form->isVisible() && !active && QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    const bool lostToTheUser = !m_closeOnClickOnly || m_clickedElsewhere;
    if ((!m_form->isVisible() || (!m_pinned && m_activeSinceShow && lostToTheUser)) && !active) {
        timer->SetEnabled(false);
        std::erase_if(m_activationTimers, [timer](const QPointer<TTimer>& t) { return !t || t == timer; });
        timer->deleteLater();
        if (Application != nullptr && Application->Minimized()) {
            // Checked again once the application is back.
            startActivationTimer();
            return;
        }
        OutputDebugStringA("Closing Form, no active Form...");
        QV_LOG(QV_LOG_DEBUG,
               "Closing \"" << m_form->windowTitle().toStdString() << "\": it lost the activation");
        m_form->Close();
        return;
    }
    if (m_drawnActive && !active) {
        DrawCaption(false);
        m_drawnActive = false;
    } else if (!m_drawnActive && active) {
        DrawCaption(false);
        m_drawnActive = true;
    }
}

void TVistaOptik::resizeHandler()
{
    if (m_savedOnResize) {
        const auto handler = m_savedOnResize;
        handler();
    }
    if (!noCaptionImage())
        applyCornerRegion();
    if (m_captionImage != nullptr)
        m_captionImage->setGeometry(0, 0, m_form->width(), captionHeight());
    placeBorders();
    DrawCaption(false);
}

void TVistaOptik::canResizeHandler(int32_t& width, int32_t& height, bool& resize)
{
    if (width == 0 || height == 0) {
        resize = false;
        return;
    }
    if (m_form->BorderNone()) {
        SetupBottomGrip();
        return;
    }
    width = std::min(width, MaxBorderedWidth);
    height = std::min(height, MaxBorderedHeight);
    // Remembered per form: another form may take the same size.
    if (width == m_lastWidth && height == m_lastHeight) {
        resize = false;
        return;
    }
    m_lastWidth = width;
    m_lastHeight = height;
    SetupBottomGrip();
}

// ---- caption mouse -------------------------------------------------------------

bool TVistaOptik::Inside(const QRect& rect, int32_t x, int32_t y)
{
    return x > rect.x() && x < rect.x() + rect.width() && y > rect.y() && y < rect.y() + rect.height();
}

void TVistaOptik::redraw(QWidget* sheet)
{
    if (sheet != nullptr)
        ThemeSheet(sheet, false, 0, 0);
    else
        DrawCaption(false);
}

void TVistaOptik::CaptionMouseEnter(QWidget*)
{
    m_mouseInCaption = true;
}

void TVistaOptik::CaptionMouseLeave(QWidget* sheet)
{
    m_mouseInCaption = false;
    redraw(sheet);
}

void TVistaOptik::CaptionMouseMove(int32_t x, int32_t y, QWidget* sheet)
{
    const bool overClose = Inside(m_closeRect, x, y);
    if (overClose != m_hoverClose) {
        m_hoverClose = overClose;
        redraw(sheet);
    }
    const bool overPin = Inside(m_pinRect, x, y);
    if (overPin != m_hoverPin) {
        m_hoverPin = overPin;
        redraw(sheet);
    }
}

void TVistaOptik::CaptionMouseDown(Qt::MouseButton, int32_t x, int32_t y, QWidget* sheet)
{
    if (Inside(m_closeRect, x, y)) {
        m_hoverClose = true;
        m_pressed = true;
        redraw(sheet);
        return;
    }
    if (Inside(m_pinRect, x, y)) {
        m_hoverPin = true;
        m_pressed = true;
        redraw(sheet);
        return;
    }
    // Anywhere else the caption drags the form.
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    m_form->raise();
    if (m_layered)
        m_form->setWindowOpacity(DragOpacity);
    if (MoveLoop)
        MoveLoop(m_form, CursorPos());
    if (m_layered)
        m_form->setWindowOpacity(1.0);
}

void TVistaOptik::CaptionMouseUp(Qt::MouseButton, int32_t x, int32_t y, QWidget* sheet)
{
    m_pressed = false;
    if (Inside(m_closeRect, x, y)) {
        m_hoverClose = true;
        redraw(sheet);
        // A modal dialog ends its modal run; any other window only hides.
        if (m_form->isModal() || m_form->windowModality() != Qt::NonModal)
            m_form->Close();
        else
            m_form->Hide();
        return;
    }
    if (Inside(m_pinRect, x, y)) {
        m_hoverPin = true;
        m_pinned = !m_pinned;
        redraw(sheet);
    }
}
