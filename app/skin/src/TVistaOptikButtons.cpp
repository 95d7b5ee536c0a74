// The skin's window buttons (the menu band's four, the corner strip's three)
// and the section tabs of the menu band.

#include "TVistaOptik.h"

#include "ControllerGlobals.h"
#include "GdiBlend.h"
#include "GdiDrawing.h"
#include "GlyphStretch.h"
#include "LayoutMetrics.h"
#include "QVLanguage.h"
#include "SettingsGlobals.h"
#include "SkinCalls.h"
#include "SkinPictures.h"
#include "TApplication.h"
#include "TForm.h"
#include "TImage.h"
#include "WindowPlacement.h"

#include <QPainter>

#include <algorithm>

// Draws window buttons and section tabs into images and turns mouse events on the buttons into
// actions. DrawBandButtons and DrawCornerButtons remember their image; drawButtons then wires its
// mouse handlers and paints it. The handlers ask buttonAt which button is meant, change the hover
// and pressed flags and redraw. Both strips share these flags, so a change made over one repaints
// the other too. A release over a button ends in runButton, whose calls go through hooks that may
// be unset. Tabs have no handlers here: DrawMenuTab decodes the Tag with MenuTabLookFor and
// combines the pieces that ScaleMenuPieces prepared.
bool SectionReconstractionEnabled = true;
SkinProgramCalls SkinWindowButtonCalls;

namespace {

constexpr uint8_t ButtonBackgroundAlpha = 120;
// Tags of section tabs at or below this are selected (code = Tag + 100).
constexpr intptr_t SelectedTabTag = -101;

BlendFunction ButtonBlend(uint8_t alpha)
{
    BlendFunction blend;
    blend.SourceConstantAlpha = alpha;
    blend.PerPixelAlpha = true;
    return blend;
}

} // namespace

// ---- layout ------------------------------------------------------------------

std::array<QRect, 4> TVistaOptik::BandButtonRects(int32_t width)
{
    // Laid out from the right, 17 pixels in from the edge. At width 400 the buttons 1 to 4 start
    // at 346, 309, 273 and 237. Button 3 is 37 wide but stands only 36 left of button 2, so the
    // two share the column at 309.
    const int32_t x1 = width - 37 - 17;
    const int32_t x2 = x1 - 37;
    const int32_t x3 = x2 - 36;
    const int32_t x4 = x3 - 36;
    return {QRect(x1, 0, 37, 17), QRect(x2, 0, 37, 17), QRect(x3, 0, 37, 17), QRect(x4, 0, 36, 17)};
}

std::array<QRect, 4> TVistaOptik::CornerButtonRects(int32_t width)
{
    // All steps are 37 here, so nothing overlaps: at width 400 the buttons start at 346, 309 and
    // 272. The empty fourth rectangle only keeps the array the same size as the band's, and
    // callers skip button 4 for this strip.
    const int32_t x1 = width - 37 - 17;
    const int32_t x2 = x1 - 37;
    const int32_t x3 = x2 - 37;
    return {QRect(x1, 0, 37, 17), QRect(x2, 0, 37, 17), QRect(x3, 0, 37, 17), QRect()};
}

bool& TVistaOptik::hoverFlag(int32_t button)
{
    // Every number other than 1, 2 and 3 gives the pin flag, so a caller has to sort out
    // buttonAt's 0 (no button) before it writes through the reference.
    switch (button) {
    case 1: return m_hoverClose;
    case 2: return m_hoverBand2;
    case 3: return m_hoverBand3;
    default: return m_hoverPin;
    }
}

bool TVistaOptik::HoverButton(int32_t button) const
{
    switch (button) {
    case 1: return m_hoverClose;
    case 2: return m_hoverBand2;
    case 3: return m_hoverBand3;
    default: return m_hoverPin;
    }
}

int32_t TVistaOptik::buttonAt(TImage* image, int32_t x, int32_t y) const
{
    // Whatever image is not the remembered band image is measured as a corner strip.
    const bool band = image == m_bandImage;
    const std::array<QRect, 4> rects = band ? BandButtonRects(image->width()) : CornerButtonRects(image->width());
    // The order of the hit tests: 1, 3, 2, then the band's 4.
    for (const int32_t button : {1, 3, 2, 4}) {
        if (button == 4 && !band)
            continue;
        // The order decides the column that buttons 2 and 3 share in the band: at width 400 a hit
        // at x 309 goes to button 3, because it is tested before 2.
        if (Inside(rects[static_cast<size_t>(button - 1)], x, y))
            return button;
    }
    return 0;
}

// ---- drawing -----------------------------------------------------------------

void TVistaOptik::DrawBandButtons(TImage* image)
{
    // A null image means drawing again on the one remembered from before; until a first image has
    // been given, such a call does nothing.
    if (image != nullptr)
        m_bandImage = image;
    if (m_bandImage != nullptr)
        drawButtons(m_bandImage, true);
}

void TVistaOptik::DrawCornerButtons(TImage* image)
{
    if (image != nullptr)
        m_cornerImage = image;
    if (m_cornerImage != nullptr)
        drawButtons(m_cornerImage, false);
}

void TVistaOptik::redrawButtons()
{
    DrawBandButtons(nullptr);
    DrawCornerButtons(nullptr);
}

void TVistaOptik::SetPinned(bool pinned)
{
    // Changes the flag and the pictures only. The SetHideTopMenu hook is not called from here,
    // unlike after a click on the pin button in runButton.
    m_pinned = pinned;
    redrawButtons();
}

void TVistaOptik::drawButtons(TImage* image, bool band)
{
    const SkinPictureSet& skin = SkinPictures();
    const int32_t w = image->width();
    const int32_t h = image->height();
    const std::array<QRect, 4> rects = band ? BandButtonRects(w) : CornerButtonRects(w);

    image->OnMouseEnter = [this, image] { ButtonsMouseEnter(image); };
    image->OnMouseLeave = [this, image] { ButtonsMouseLeave(image); };
    image->OnMouseMove = [this, image](TShiftState, int32_t x, int32_t y) { ButtonsMouseMove(image, x, y); };
    image->OnMouseDown = [this, image](Qt::MouseButton, TShiftState, int32_t x, int32_t y) {
        ButtonsMouseDown(image, x, y);
    };
    image->OnMouseUp = [this, image](Qt::MouseButton, TShiftState, int32_t x, int32_t y) {
        ButtonsMouseUp(image, x, y);
    };
    // Comes after the handlers are set, so an image that has no size yet is already wired and only
    // its picture waits for a later drawing.
    if (w <= 0 || h <= 0)
        return;

    QImage work(w, h, QImage::Format_ARGB32);
    // The black background is for the corner strip alone; the band keeps the blended skin picture
    // whatever the flag says.
    if (!band && m_blackButtonBack) {
        work.fill(QColor(0, 0, 0));
    } else {
        work.fill(SkinBaseColor);
        const QWidget* parent = image->parentWidget();
        // The cut-out starts at the image's place plus that of its direct parent: an image at x 10
        // in a parent at x 30 reads from 40. Enclosing widgets further out are not counted.
        const int32_t sx = std::max(0, image->x() + (parent != nullptr ? parent->x() : 0));
        const int32_t sy = std::max(0, image->y() + (parent != nullptr ? parent->y() : 0));
        AlphaBlend(work, 0, 0, w, h, skin.Aurora, sx, sy, w, h, ButtonBlend(ButtonBackgroundAlpha));
    }
    SetSkinBitmapAlpha(work);
    // Button 2 last: button 3 overlaps it by a pixel in the band.
    for (const int32_t button : {1, 3, 4, 2}) {
        if (button == 4 && !band)
            continue;
        // A hover flag keeps its value when the mouse leaves the strip, so it counts only together
        // with m_mouseInBand. The pressed flag is one for all buttons and is passed to each cell.
        drawButtonCell(work, rects[static_cast<size_t>(button - 1)], HoverButton(button) && m_mouseInBand, m_pressed);
    }
    const QImage& strip = band ? (m_pinned ? skin.BandGlyphsPinned : skin.BandGlyphs) : skin.CornerGlyphs;
    // The glyph strip ends 15 pixels before the right edge: a strip 150 wide on a width of 400
    // starts at 235. Pixels of the key colour are left out, so the button cells show through
    // between the glyphs.
    if (!strip.isNull())
        TransparentBlt(work, w - strip.width() - 15, 0, strip.width(), strip.height(), strip, 0, 0, strip.width(),
                       strip.height(), SkinKeyColor);
    image->SetPicture(std::move(work));
    image->Repaint();
}

// ---- mouse -------------------------------------------------------------------

void TVistaOptik::ButtonsMouseEnter(TImage*)
{
    m_mouseInBand = true;
}

void TVistaOptik::ButtonsMouseLeave(TImage*)
{
    m_mouseInBand = false;
    redrawButtons();
}

void TVistaOptik::ButtonsMouseMove(TImage* image, int32_t x, int32_t y)
{
    // Beside all buttons this is 0, which matches none of the numbers below and so clears the
    // flags of this strip's buttons.
    const int32_t over = buttonAt(image, x, y);
    const bool band = image == m_bandImage;
    for (const int32_t button : {1, 3, 2, 4}) {
        // The corner image has no button 4: the caption's pin flag stays.
        if (button == 4 && !band)
            continue;
        bool& flag = hoverFlag(button);
        // Redraws only on a change, so moving about within one button costs nothing. Going from
        // button 1 to button 3 changes two flags and redraws twice.
        if (flag != (button == over)) {
            flag = button == over;
            redrawButtons();
        }
    }
}

void TVistaOptik::ButtonsMouseDown(TImage* image, int32_t x, int32_t y)
{
    const int32_t button = buttonAt(image, x, y);
    if (button == 0)
        return;
    // Set here as well, so a press with no move before it still marks the button under the mouse.
    hoverFlag(button) = true;
    m_pressed = true;
    redrawButtons();
}

void TVistaOptik::ButtonsMouseUp(TImage* image, int32_t x, int32_t y)
{
    // Cleared before the hit test, so the flag does not outlive a release that misses the buttons.
    m_pressed = false;
    // The button under the release decides the action; the one that was pressed is not remembered.
    const int32_t button = buttonAt(image, x, y);
    if (button == 0)
        return;
    hoverFlag(button) = true;
    redrawButtons();
    // Runs last, after the redraw, so the strips have their released pictures before the action
    // starts.
    runButton(image, button);
}

int32_t TVistaOptik::buttonMonitor(TImage* image) const
{
    if (image == m_bandImage) {
        const int32_t monitor =
            SkinWindowButtonCalls.MenuBandMonitor ? SkinWindowButtonCalls.MenuBandMonitor(m_form) : -1;
        // A missing hook and a negative answer both end as monitor 0.
        return std::max(monitor, 0);
    }
    // The corner strip stands on a monitor's frame window; the engine's own
    // form is a hidden form of no monitor.
    const QWidget* frame = image->parentWidget();
    if (frame == nullptr || !MonitorFrameWindow)
        return 0;
    for (size_t i = 0; i < MonitorSlots; ++i) {
        // The frame is found by comparing window pointers slot by slot, and the slot's index is
        // the monitor number, counted from 0. A frame that matches none falls back to 0 below.
        if (MonitorFrameWindow(static_cast<int32_t>(i)) == frame)
            return static_cast<int32_t>(i);
    }
    return 0;
}

void TVistaOptik::runButton(TImage* image, int32_t button)
{
    switch (button) {
    case 1:
        if (CloseProgram) {
            // The call goes through a copy, so the callable stays alive even if CloseProgram is
            // reassigned while it runs.
            const auto close = CloseProgram;
            close();
        }
        break;
    case 3:
        // The start screen numbers monitors from 1.
        if (SkinWindowButtonCalls.ShowStartScreenOnMonitor)
            SkinWindowButtonCalls.ShowStartScreenOnMonitor(buttonMonitor(image) + 1);
        break;
    case 2:
        if (Application != nullptr)
            Application->Minimize();
        break;
    default:
        // Reached by button 4, which only the band has. The flag turns first and the hook gets the
        // opposite of the new value: pinning calls it with false, unpinning with true.
        m_pinned = !m_pinned;
        redrawButtons();
        if (SkinWindowButtonCalls.SetHideTopMenu)
            SkinWindowButtonCalls.SetHideTopMenu(!m_pinned);
        break;
    }
}

// ---- section tabs --------------------------------------------------------------

MenuTabLook TVistaOptik::MenuTabLookFor(intptr_t tag, bool reconstructionEnabled)
{
    MenuTabLook look;
    // A selected tab carries its code less 100: Tag -105 is at or below -101, so it is selected
    // with code -5, while Tag -5 is the same section not selected.
    look.Selected = tag <= SelectedTabTag;
    const intptr_t code = look.Selected ? tag + 100 : tag;
    look.Code = static_cast<int32_t>(code);
    switch (code) {
    case -1: look.Shape = 0; look.TextNumber = 6; break;
    case -2: look.TextNumber = 7; break;
    case -3: look.TextNumber = 508; break;
    case -4: look.TextNumber = 10; break;
    case -5:
        // With reconstruction enabled this tab has a middle shape, and -6 has the right end shape.
        // Without it, this tab takes the right end shape itself.
        look.Shape = reconstructionEnabled ? 1 : 2;
        look.TextNumber = 11;
        break;
    case -6: look.Shape = 2; look.TextNumber = 509; break;
    case -7: look.TextNumber = 510; break;
    case -8: look.TextNumber = 515; break;
    // An unknown code keeps the defaults that MenuTabLook starts with.
    default: break;
    }
    return look;
}

namespace {

// A copy of a skin piece stretched (halftone) to width x height, its alpha
// set; an empty piece or size stays empty.
QImage scaledMenuPiece(const QImage& piece, int32_t width, int32_t height)
{
    if (piece.isNull() || width <= 0 || height <= 0)
        return QImage();
    QImage scaled(width, height, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it is filled before the stretch draws over it.
    scaled.fill(Qt::black);
    StretchHalftone(scaled, scaled.rect(), piece);
    SetSkinBitmapAlpha(scaled);
    return scaled;
}

} // namespace

void TVistaOptik::ScaleMenuPieces(int32_t tabWidth, int32_t tabHeight, int32_t bandWidth)
{
    // Each band keeps its own copies, so bands of other widths keep their sizes.
    const SkinPictureSet& skin = SkinPictures();
    // These are copies of the skin's pictures as they are now, so a change of tab size or skin
    // needs another call before the tabs are drawn.
    m_menuPieces.Left = scaledMenuPiece(skin.MenuLeft, tabWidth, tabHeight);
    m_menuPieces.Middle = scaledMenuPiece(skin.MenuMiddle, tabWidth, tabHeight);
    m_menuPieces.Right = scaledMenuPiece(skin.MenuRight, tabWidth, tabHeight);
    // The three background pieces are 2 pixels lower than the tab: a tab 30 high gets them 28
    // high. At a tab height of 2 or less they come out empty, and DrawMenuTab then skips them.
    m_menuPieces.Def = scaledMenuPiece(skin.MenuDef, tabWidth, tabHeight - 2);
    m_menuPieces.Over = scaledMenuPiece(skin.MenuOver, tabWidth, tabHeight - 2);
    m_menuPieces.Sel = scaledMenuPiece(skin.MenuSel, tabWidth, tabHeight - 2);
    // Stretched in width only; the height stays the skin's own.
    m_menuPieces.Bottom = scaledMenuPiece(skin.MenuBottom, bandWidth, skin.MenuBottom.height());
    m_menuPiecesScaled = true;
}

const MenuPieceSet& TVistaOptik::MenuPieces() const
{
    if (m_menuPiecesScaled)
        return m_menuPieces;
    // Not scaled yet: the skin's own pieces.
    static MenuPieceSet unscaled;
    const SkinPictureSet& skin = SkinPictures();
    // Filled again on each call, so it follows the current skin. The set is static and shared by
    // all engine objects without scaled pieces, so the returned reference is for use at once, not
    // for keeping.
    unscaled = MenuPieceSet{skin.MenuLeft, skin.MenuMiddle, skin.MenuRight, skin.MenuDef,
                            skin.MenuOver, skin.MenuSel, skin.MenuBottom};
    return unscaled;
}

QFont TVistaOptik::MenuTabFont(const QString& caption, QSize room, int32_t dpi)
{
    // The caption keeps a little room at each side of its tab.
    constexpr int32_t SideRoom = 4;
    constexpr int32_t SmallestPixels = 6;
    // Points become pixels at 72 to the inch: 9 points at 96 dpi are 12 pixels.
    int32_t pixels = MulDiv(DefaultFontSize + CaptionFontSizeDiff, dpi, 72);
    for (;;) {
        // A negative height asks CreateFont for the character height without the internal leading,
        // not for the cell height.
        QFont font = CreateFont(-pixels, 0, 0, 0, 900, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                static_cast<uint32_t>(FontQuality), DEFAULT_PITCH, GlobalFontName)
                         ->Font;
        const QFontMetrics metrics(font);
        // A room of 0 or less in one direction sets no limit there. With 4 pixels kept at each
        // side, a tab 80 wide takes a caption of up to 72.
        const bool fits = (room.width() <= 0 || metrics.horizontalAdvance(caption) + 2 * SideRoom <= room.width()) &&
                          (room.height() <= 0 || metrics.height() <= room.height());
        // At the smallest size the font is returned even if the caption does not fit, which also
        // ends the loop.
        if (fits || pixels <= SmallestPixels)
            return font;
        --pixels;
    }
}

void TVistaOptik::DrawMenuTab(TImage* tab)
{
    if (tab == nullptr)
        return;
    const SkinPictureSet& skin = SkinPictures();
    const MenuPieceSet& pieces = MenuPieces();
    const int32_t w = tab->width();
    const int32_t h = tab->height();
    if (w <= 0 || h <= 0)
        return;
    const MenuTabLook look = MenuTabLookFor(tab->Tag, SectionReconstractionEnabled);

    QImage work(w, h, QImage::Format_ARGB32);
    work.fill(SkinBaseColor);
    AlphaBlend(work, 0, 0, w, h, skin.Aurora, std::max(0, tab->x()), std::max(0, tab->y()), w, h,
               ButtonBlend(ButtonBackgroundAlpha));
    SetSkinBitmapAlpha(work);
    const QImage& back = look.Selected ? pieces.Sel : pieces.Def;
    // The piece loses its last two columns and starts at x 1, so a piece as wide as a tab of 100
    // covers x 1 to 98 and leaves a column free at each side. The width check keeps the drawn
    // width above 0.
    if (!back.isNull() && back.width() > 2)
        TransparentBlt(work, 1, 0, back.width() - 2, back.height(), back, 0, 0, back.width() - 2, back.height(),
                       SkinKeyColor);
    const QImage& shape = look.Shape == 0 ? pieces.Left : look.Shape == 2 ? pieces.Right : pieces.Middle;
    if (!shape.isNull())
        TransparentBlt(work, 0, 0, shape.width(), shape.height(), shape, 0, 0, shape.width(), shape.height(),
                       SkinKeyColor);

    // Number 0 stands for a tab without a caption; its background and shape are still shown.
    if (look.TextNumber != 0) {
        const QString text = QString::fromStdString(GetUiText(look.TextNumber));
        const int32_t dpi = tab->logicalDpiY() > 0 ? tab->logicalDpiY() : 96;
        const QFont font = MenuTabFont(text, QSize(w, h), dpi);
        const int32_t pixels = font.pixelSize();
        QPainter painter(&work);
        painter.setFont(font);
        const QFontMetrics metrics = painter.fontMetrics();
        // Centred on x, the cell's top at y.
        const auto textAt = [&](int32_t x, int32_t y, const QColor& colour) {
            painter.setPen(colour);
            painter.drawText(x - metrics.horizontalAdvance(text) / 2, y + metrics.ascent(), text);
        };
        // The height is centred within MenuButtonSize, not within the tab's own height.
        const int32_t top = (MenuButtonSize - pixels) / 2;
        // The shadow is drawn first, one pixel right of and below the caption, so the caption lies
        // over it.
        textAt(w / 2 + 1, top, SkinTextShadowColor);
        textAt(w / 2, top - 1, SkinFontColor);
    }
    // The painter above lives only inside its block and has ended by now, so the picture is free
    // to be moved away.
    tab->SetPicture(std::move(work));
    tab->Repaint();
}
