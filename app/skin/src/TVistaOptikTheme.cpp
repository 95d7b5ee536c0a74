// The skin engine's theme operations: panels, sheets, trees, memos, page
// controls, buttons, combo boxes and the hot-key control take the skin's
// background and colours.

#include "TVistaOptik.h"

#include "GdiBlend.h"
#include "LayoutMetrics.h"
#include "SettingsGlobals.h"
#include "SkinCalls.h"
#include "SkinPictures.h"
#include "SkinTreeFont.h"
#include "TElMemo.h"
#include "TElPageControl.h"
#include "TElTree.h"
#include "TForm.h"
#include "TImage.h"
#include "TPanel.h"
#include "TzColorBtn.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QFontComboBox>
#include <QHeaderView>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <array>
#include <functional>

namespace {

// Gives controls the skin's colours and font, and many of them a background cut from the skin
// picture according to where they stand. ThemePanel and ThemeSheet keep that background in a child
// image found by name, while trees and memos take it as a background of their own. SkinCutOut
// supplies a recipe for pictures drawn later. A sheet also gets a SkinSheetAlign, which calls
// paintSheet again on resizes with the offsets of the latest ThemeSheet. With m_captionOnSheet
// set, a sheet also passes mouse events to the caption methods and paints the caption's buttons.
// ThemePageControl sends each existing page through ThemeSheet.
constexpr uint8_t ThemeBackgroundAlpha = 120;

BlendFunction ThemeBlend()
{
    BlendFunction blend;
    blend.SourceConstantAlpha = ThemeBackgroundAlpha;
    blend.PerPixelAlpha = true;
    return blend;
}

// Keeps a sheet's background image over the sheet's whole client area, as
// an image aligned to the client area follows its control, and draws its
// picture again for the new size: a sheet themed before its layout gave it
// its size would otherwise show its old, smaller picture and leave the rest
// of the page unpainted.
constexpr const char* SheetOffsetProperty = "devodirSheetOffset";

class SkinSheetAlign : public QObject
{
public:
    // The image is the QObject parent, so this filter is deleted along with it, and Qt drops a
    // deleted filter from the control it watched.
    SkinSheetAlign(QWidget* control, TImage* image, std::function<void()> repaint)
        : QObject(image), m_image(image), m_repaint(std::move(repaint))
    {
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            // The control already has its new size when the Resize event arrives, so its rect is
            // the area to cover.
            m_image->setGeometry(static_cast<QWidget*>(watched)->rect());
            // Resizing the image does not renew its picture, so the repaint is asked for when the
            // two sizes differ.
            if (m_image->Picture().size() != m_image->size() && m_repaint)
                m_repaint();
        }
        // Returning false lets the control handle the event as usual.
        return false;
    }

private:
    TImage* m_image;
    std::function<void()> m_repaint;
};

// The colour of a control of any kind.
void SetSkinControlColor(QWidget* control, const QColor& colour)
{
    if (auto* panel = dynamic_cast<TPanel*>(control)) {
        panel->SetColor(colour);
        return;
    }
    QPalette palette = control->palette();
    // Plain widgets paint their background from Window, entry fields and lists from Base, so both
    // roles get the colour.
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Base, colour);
    control->setPalette(palette);
    // Qt fills a child widget with its palette colour only when asked; a window of its own gets
    // its background filled anyway.
    if (!control->isWindow())
        control->setAutoFillBackground(true);
}

void SetSkinControlFont(QWidget* control, int32_t size)
{
    QFont font = control->font();
    font.setFamily(QString::fromStdString(GlobalFontName));
    // Qt accepts only point sizes above 0, so a size that differences have pushed to 0 or below
    // becomes 1.
    font.setPointSize(std::max(1, size));
    control->setFont(font);
    QPalette palette = control->palette();
    palette.setColor(QPalette::WindowText, SkinFontColor);
    palette.setColor(QPalette::Text, SkinFontColor);
    palette.setColor(QPalette::ButtonText, SkinFontColor);
    control->setPalette(palette);
}

// A 32-bit picture of the size, the base colour under the skin picture's
// cut-out from (x, y), drawn when the control first shows it: most themed
// controls sit on pages that are never opened. The recipe holds a copy of
// today's skin picture, so a later drawing gives today's pixels.
std::function<QImage()> SkinCutOut(int32_t width, int32_t height, int32_t x, int32_t y)
{
    // The recipe captures numbers and the picture but no control, so it can run whatever has
    // become of the control. Copying a QImage shares its pixels, which keeps many waiting recipes
    // cheap. A width or height of 0 becomes 1, because an image without an area could not be drawn
    // into.
    return [width, height, x, y, aurora = SkinPictures().Aurora] {
        // Filled whole with the base colour at once: no alpha pass before, the
        // fill writes every byte.
        QImage picture(std::max(1, width), std::max(1, height), QImage::Format_ARGB32);
        picture.fill(SkinBaseColor);
        AlphaBlend(picture, 0, 0, picture.width(), picture.height(), aurora, x, y, picture.width(),
                   picture.height(), ThemeBlend());
        return picture;
    };
}

} // namespace

TImage* TVistaOptik::backgroundImage(QWidget* control)
{
    // Only direct children count; otherwise the image of a themed panel nested inside this control
    // would be taken for its own.
    auto* image = control->findChild<TImage*>(QString::fromLatin1(SkinPanelImageName), Qt::FindDirectChildrenOnly);
    if (image == nullptr) {
        // As a child of the control, the image is deleted with it.
        image = new TImage(control);
        image->setObjectName(QString::fromLatin1(SkinPanelImageName));
    }
    return image;
}

void TVistaOptik::ThemePanel(QWidget* control, bool)
{
    if (control == nullptr)
        return;
    TImage* image = backgroundImage(control);
    image->setGeometry(0, 0, control->width(), control->height());
    // Puts the image beneath the control's other children, which would otherwise be covered by it.
    image->lower();
    image->show();
    SetSkinControlColor(control, ThemeColor);

    // The control's place plus at most two enclosing containers below the
    // form; the containers' sum is not negative.
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    QWidget* parent = control->parentWidget();
    // A parent that is the form itself, or has no parent, adds nothing. With the control at x 10,
    // its parent at 20 and the grandparent at 30 directly on the form, the cut-out starts at 60.
    if (parent != nullptr && parent != m_form && parent->parentWidget() != nullptr) {
        offsetX += parent->x();
        offsetY += parent->y();
        QWidget* grandparent = parent->parentWidget();
        if (grandparent != m_form && grandparent->parentWidget() != nullptr) {
            offsetX += grandparent->x();
            offsetY += grandparent->y();
        }
    }
    // Only the containers' sum is clamped, not each part: a parent at -50 in a grandparent at 20
    // gives -30, which counts as 0 and leaves the control's own x.
    const int32_t x = control->x() + std::max(0, offsetX);
    const int32_t y = control->y() + std::max(0, offsetY);
    image->SetPictureLater(SkinCutOut(image->width(), image->height(), x, y));
    SetSkinControlFont(control, DefaultFontSize);
}

void TVistaOptik::ThemeSheet(QWidget* control, bool, int32_t dy, int32_t dx)
{
    if (control == nullptr)
        return;
    // Has to be looked up before backgroundImage, which creates a missing image; afterwards a
    // first theming could not be told from a repeated one.
    const bool known = control->findChild<TImage*>(QString::fromLatin1(SkinPanelImageName),
                                                   Qt::FindDirectChildrenOnly) != nullptr;
    TImage* image = backgroundImage(control);
    if (m_captionOnSheet) {
        image->OnMouseMove = [this, control](TShiftState, int32_t x, int32_t y) { CaptionMouseMove(x, y, control); };
        image->OnMouseDown = [this, control](Qt::MouseButton button, TShiftState, int32_t x, int32_t y) {
            CaptionMouseDown(button, x, y, control);
        };
        image->OnMouseUp = [this, control](Qt::MouseButton button, TShiftState, int32_t x, int32_t y) {
            CaptionMouseUp(button, x, y, control);
        };
        image->OnMouseEnter = [this, control] { CaptionMouseEnter(control); };
        image->OnMouseLeave = [this, control] { CaptionMouseLeave(control); };
        // Both buttons are 41 wide and end 15 pixels before the form's right edge: on a form 800
        // wide the close button starts at 744 and the pin at 703. They are set before paintSheet,
        // which draws its cells from them.
        m_closeRect = QRect(m_form->width() - 15 - 41, 0, 41, 16);
        m_pinRect = QRect(m_closeRect.x() - 41, 0, 41, 16);
    }
    SetSkinControlColor(control, SkinBaseColor);
    SetSkinControlFont(control, DefaultFontSize);
    image->setGeometry(control->rect());
    // The offsets of the latest theming, for the pictures drawn on resizes.
    image->setProperty(SheetOffsetProperty, QPoint(dx, dy));
    // The aligner is made on the first theming only; a second one would answer each resize twice.
    // Later calls just replace the stored offsets.
    if (!known) {
        // The skin object may go before the sheet; a resize after that keeps
        // the last picture.
        new SkinSheetAlign(control, image, [skin = QPointer<TVistaOptik>(this), control, image] {
            // Stored as (dx, dy), while paintSheet takes dy first, so y is passed before x.
            const QPoint offset = image->property(SheetOffsetProperty).toPoint();
            if (skin)
                skin->paintSheet(control, offset.y(), offset.x());
        });
    }
    image->lower();
    image->show();
    paintSheet(control, dy, dx);
}

void TVistaOptik::paintSheet(QWidget* control, int32_t dy, int32_t dx)
{
    TImage* image = backgroundImage(control);
    const int32_t w = std::max(1, image->width());
    const int32_t h = std::max(1, image->height());
    int32_t x = 0;
    int32_t y = 0;
    if (!m_captionOnSheet && control->parentWidget() != nullptr) {
        // The control's place plus up to three containers that have a
        // parent themselves; their sum is not negative.
        int32_t offsetX = 0;
        int32_t offsetY = 0;
        QWidget* container = control->parentWidget();
        // A container without a parent ends the sum, so a top-level form's place on the screen is
        // not added. A sheet at (0, 0) in a page control at (5, 30) on a panel at (100, 0) starts
        // its cut-out at (105, 30), before dx and dy.
        for (int level = 0; level < 3 && container != nullptr && container->parentWidget() != nullptr; ++level) {
            offsetX += container->x();
            offsetY += container->y();
            container = container->parentWidget();
        }
        x = control->x() + std::max(0, offsetX);
        y = control->y() + std::max(0, offsetY);
    }
    // Everything the sheet shows is taken now; a hidden control's picture
    // (most pages of the forms the start makes) is drawn when it first shows.
    const SkinPictureSet& skin = SkinPictures();
    struct SheetCell
    {
        QRect rect;
        bool hover;
    };
    const bool captionOnSheet = m_captionOnSheet;
    const bool pressed = m_pressed;
    // While a button is held, the hover state counts even if the mouse has left the caption.
    const bool captionHover = m_pressed || m_mouseInCaption;
    // Everything is captured by value, because the recipe may run long after this call, when
    // members such as m_pressed have changed. Inside it, x and y already include dx and dy.
    auto draw = [w, h, x = x + dx, y = y + dy, captionOnSheet, pressed,
                 cells = std::array<SheetCell, 2>{SheetCell{m_closeRect, m_hoverClose && captionHover},
                                                  SheetCell{m_pinRect, m_hoverPin && captionHover}},
                 formSize = m_form->size(), aurora = captionOnSheet ? skin.AuroraSheet : skin.Aurora,
                 puzzle = captionOnSheet ? skin.Puzzle : QImage(), backDef = skin.BackDef, backOver = skin.BackOver,
                 backClick = skin.BackClick,
                 strip = m_pinned ? skin.CaptionGlyphsPinned : skin.CaptionGlyphs]() -> QImage {
        QImage picture(w, h, QImage::Format_ARGB32);
        picture.fill(SkinBaseColor);
        if (!captionOnSheet) {
            AlphaBlend(picture, 0, 0, w, h, aurora, x, y, w, h, ThemeBlend());
            return picture;
        }
        // The source is a piece of 200 by 200, spread over the whole sheet: for a sheet of 800 by
        // 600 it starts at (300, 200).
        AlphaBlend(picture, 0, 0, w, h, aurora, w / 2 - 100, h / 2 - 100, 200, 200, ThemeBlend());
        BlendFunction puzzleBlend;
        // An alpha of 15 out of 255 leaves the puzzle picture a faint trace of about 6 percent.
        puzzleBlend.SourceConstantAlpha = 15;
        AlphaBlend(picture, 0, 0, formSize.width(), formSize.height(), puzzle, 0, 0, puzzle.width(), puzzle.height(),
                   puzzleBlend);
        // The click picture needs both the press and the hover, so a held mouse button changes
        // only the cell whose hover flag is set.
        for (const SheetCell& cell : cells)
            DrawButtonCell(picture, cell.rect, cell.hover && pressed ? backClick : cell.hover ? backOver : backDef);
        // Placed from the form's width, not the sheet's, with the same 15 pixels at the right as
        // the close button, and drawn after the cells so the glyphs lie on them.
        if (!strip.isNull())
            TransparentBlt(picture, formSize.width() - strip.width() - 15, 0, strip.width(), strip.height(), strip, 0,
                           0, strip.width(), strip.height(), SkinKeyColor);
        return picture;
    };
    // A visible control needs its new picture at once; for a hidden one the work waits.
    if (control->isVisible())
        image->SetPicture(draw());
    else
        image->SetPictureLater(std::move(draw));
}

QFont SkinTreeFont(const QFont& base, bool smallFont)
{
    QFont font = base;
    font.setFamily(QString::fromStdString(GlobalFontName));
    // The size difference depends on the kind of tree, and the sum is kept at 1 or more for
    // setPointSize. Attributes such as bold come unchanged from the base font.
    font.setPointSize(std::max(1, DefaultFontSize + (smallFont ? TreeSmallFontSizeDiff : TreeBigFontSizeDiff)));
    return font;
}

void TVistaOptik::ThemeTree(TElTree* tree, bool smallFont)
{
    if (tree == nullptr)
        return;
    int32_t x = tree->x();
    int32_t y = tree->y();
    // Only the direct parent's place is added, and a negative one counts as 0.
    if (QWidget* parent = tree->parentWidget()) {
        x += std::max(0, parent->x());
        y += std::max(0, parent->y());
    }
    // The rows begin below the column header, so the cut-out moves down by the header's height to
    // fit the area under it.
    if (tree->ShowColumns())
        y += tree->header()->sizeHint().height();
    tree->BkColor = ThemeColor;
    tree->GradientBackground = false;
    tree->BackgroundPicture.Later(SkinCutOut(tree->width(), tree->height(), x, y));

    const QFont font = SkinTreeFont(tree->font(), smallFont);
    tree->setFont(font);
    tree->header()->setFont(font);

    tree->BorderNone = true;
    tree->TextColor = SkinFontColor;
    tree->HeaderFontColor = SkinFontColor;
    tree->ScrollBarColor = ThemeColor;
    tree->ScrollBarArrowColor = SkinFontColor;
    tree->HideSelectColor = ThemeColor;
    tree->HideSelectTextColor = SkinFontColor;
    tree->FocusedSelectColor = ThemeColor;
    tree->FocusedSelectTextColor = SkinFontColor;
    tree->HeaderColor = ThemeColor;
    tree->LinesColor = ThemeColor;
    tree->DragAcceptColor = Qt::white;
    tree->DragDenyColor = Qt::red;
    tree->ScrollTracking = true;
    tree->LineHints = false;
    tree->LineHintColor = ThemeColor;
    // Called after the colours and switches above, so it finds all of them set.
    tree->ApplyLook();
    // A scroll area paints its content on the viewport, so that is the widget to update.
    tree->viewport()->update();
}

void TVistaOptik::ThemeMemo(TElMemo* memo, int32_t kind)
{
    if (memo == nullptr)
        return;
    // The background is made half as wide again as the memo: 300 pixels for a memo of 200.
    const int32_t w = memo->width() + memo->width() / 2;
    // The vertical start counts from below the caption: a memo at y 50 under a caption of 20
    // starts at 30, and one higher than the caption starts at 0.
    memo->SetBackgroundLater(SkinCutOut(w, memo->height(), memo->x(), std::max(0, memo->y() - captionHeight())));
    int32_t size = DefaultFontSize;
    // Kind 1 takes the small tree size and kind 3 the big one; every other kind keeps the default
    // size.
    if (kind == 1)
        size += TreeSmallFontSizeDiff;
    else if (kind == 3)
        size += TreeBigFontSizeDiff;
    QFont font = memo->font();
    font.setFamily(QString::fromStdString(GlobalFontName));
    font.setPointSize(std::max(1, size));
    memo->setFont(font);
    memo->SetUseBackground(true);
    memo->SetBorderNone(true);
    memo->SetColor(ThemeColor);
    memo->ScrollBarColor = ThemeColor;
    memo->HideSelectColor = ThemeColor;
    memo->HideSelectTextColor = SkinFontColor;
    memo->FocusedSelectColor = ThemeColor;
    memo->FocusedSelectTextColor = SkinFontColor;
    memo->ScrollBarTrackHints = false;
    memo->SetFontColor(SkinFontColor);
}

void TVistaOptik::ThemePageControl(TElPageControl* pageControl)
{
    if (pageControl == nullptr)
        return;
    pageControl->Color = ThemeColor;
    pageControl->TabBkColor = ThemeColor;
    // The handler holds the engine by plain pointer, so the engine has to outlive the tab drawing
    // of this page control, or the handler has to be replaced first.
    pageControl->OnDrawTab = [this](TElPageControl* sender, QPainter& canvas, TElTabSheet*, const QRect& rect,
                                    int32_t, bool&) { drawTab(sender, canvas, rect); };
    // Only the pages that exist now.
    for (int32_t i = 0; i < pageControl->PageCount(); ++i)
        ThemeSheet(pageControl->Pages(i), false, 0, 0);
    // A page added after this call stays without the skin until it goes through ThemeSheet itself
    // or this method runs again.
    pageControl->update();
}

void TVistaOptik::drawTab(TElPageControl* sender, QPainter& canvas, const QRect& rect)
{
    // A page control higher than the caption starts its cut-out above the
    // picture: the blend fails and the base colour shows.
    QImage tab(std::max(1, rect.width()), std::max(1, rect.height()), QImage::Format_ARGB32);
    tab.fill(SkinBaseColor);
    // The start depends on the page control and not on the tab's rect, so tabs of equal size all
    // show the same piece.
    AlphaBlend(tab, 0, 0, tab.width(), tab.height(), SkinPictures().Aurora, sender->x(), sender->y() - captionHeight(),
               tab.width(), tab.height(), ThemeBlend());
    canvas.drawImage(rect.topLeft(), OpaqueView(tab));
}

void TVistaOptik::ThemeColorButton(TzColorBtn* button)
{
    if (button == nullptr)
        return;
    button->SetColor(ThemeColor);
    // Highlight and shadow share one colour, so the two kinds of edge do not differ.
    button->SetHighlightColor(ThemeHighlightColor);
    button->SetShadowColor(ThemeHighlightColor);
    button->SetFontColor(SkinFontColor);
    button->setFocusPolicy(Qt::NoFocus);
}

void TVistaOptik::ThemeColorButton(QAbstractButton* button)
{
    if (button == nullptr)
        return;
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, ThemeColor);
    palette.setColor(QPalette::Window, ThemeColor);
    // The roles Qt styles use for raised and sunken edges all get the one highlight colour,
    // matching the edges of the other button kind above.
    palette.setColor(QPalette::Light, ThemeHighlightColor);
    palette.setColor(QPalette::Midlight, ThemeHighlightColor);
    palette.setColor(QPalette::Dark, ThemeHighlightColor);
    palette.setColor(QPalette::Shadow, ThemeHighlightColor);
    palette.setColor(QPalette::ButtonText, SkinFontColor);
    button->setPalette(palette);
    // Has the button's whole area filled from the palette, whatever its style paints on top.
    button->setAutoFillBackground(true);
    button->setFocusPolicy(Qt::NoFocus);
}

void TVistaOptik::ThemeComboBox(QComboBox* box)
{
    if (box == nullptr)
        return;
    QPalette palette = box->palette();
    // Only backgrounds and edges change; the text colour and font of the box stay as they were.
    palette.setColor(QPalette::Base, ThemeColor);
    palette.setColor(QPalette::Window, ThemeColor);
    palette.setColor(QPalette::Button, ThemeColor);
    palette.setColor(QPalette::Light, ThemeHighlightColor);
    palette.setColor(QPalette::Dark, ThemeHighlightColor);
    box->setPalette(palette);
}

void TVistaOptik::ThemeFontComboBox(QFontComboBox* box)
{
    // A font combo box is a QComboBox, so the same palette work applies, including the null check.
    ThemeComboBox(box);
}

void TVistaOptik::ThemeHotKey(QWidget* control)
{
    // Takes the colour alone: no background image is added and the font stays.
    if (control != nullptr)
        SetSkinControlColor(control, ThemeColor);
}
