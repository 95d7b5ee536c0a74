// The resize borders and grips of borderless skinned forms: three thin
// panels at the left, right and bottom edge whose images drag the form's
// edges, and the bottom grip a form keeps of its own ("borderBottom").

#include "TVistaOptik.h"

#include "GdiBlend.h"
#include "SkinCalls.h"
#include "SkinPictures.h"
#include "TForm.h"
#include "TImage.h"
#include "TPanel.h"
#include "WinCursorPos.h"

#include <QLayout>

#include <algorithm>

namespace {

// Lets the user resize a borderless form with the mouse. CreateResizeBorders builds the panels and
// their images once, and placeBorders fits both to the form's present size. A press stores the
// pressed image's Tag in m_gripKind, each move then turns the cursor position into new form
// bounds, and the release sets the kind back to 0, so this one field is the whole state of such a
// drag. An image the form already has takes a separate path: SetupBottomGrip wires it, paints its
// picture and keeps its own capture flag.
constexpr int32_t BorderThickness = 3;
constexpr int32_t MinimumDragSize = 100;
constexpr uint8_t BottomGripAlpha = 120;

// Grip kinds (the grip images' Tags).
constexpr int32_t GripRight = 1;
constexpr int32_t GripLeft = 2;
constexpr int32_t GripBottom = 3;
constexpr int32_t GripBottomRight = 4;
constexpr int32_t GripBottomLeft = 5;

// The size cursors by the class library's numbers: -9 west-east, -7
// north-south, -6 north-east to south-west, -8 north-west to south-east.
Qt::CursorShape GripCursorShape(int32_t kind)
{
    switch (kind) {
    case GripRight:
    case GripLeft: return Qt::SizeHorCursor;
    case GripBottom: return Qt::SizeVerCursor;
    case GripBottomLeft: return Qt::SizeBDiagCursor;
    // GripBottomRight lands here, as would a kind without a case of its own.
    default: return Qt::SizeFDiagCursor;
    }
}

TPanel* BorderPanel(TForm* form)
{
    auto* panel = new TPanel(form);
    panel->SetColor(ThemeColor);
    // Only a starting size: placeBorders sets the real geometry before the panels are shown.
    panel->resize(BorderThickness, BorderThickness);
    return panel;
}

} // namespace

TImage* TVistaOptik::Grip(int32_t kind) const
{
    // Kinds count from 1 and m_grips from 0, so GripRight (1) is slot 0 and GripBottomLeft (5) is
    // slot 4. The check keeps 0, the value for no drag, from becoming index -1.
    if (kind < 1 || kind > 5)
        return nullptr;
    return m_grips[static_cast<size_t>(kind - 1)];
}

void TVistaOptik::CreateResizeBorders()
{
    // Without a form the flag stays false, so a later call can still build the borders. Once
    // built, further calls return here, which also keeps the layout margins from growing again.
    if (m_bordersCreated || m_form == nullptr)
        return;
    // Has to be set before the placeBorders call below, which does nothing while the flag is
    // false.
    m_bordersCreated = true;
    m_leftBorder = BorderPanel(m_form);
    m_rightBorder = BorderPanel(m_form);
    m_bottomBorder = BorderPanel(m_form);
    const auto makeGrip = [this](TPanel* panel, int32_t kind) {
        auto* grip = new TImage(panel);
        grip->Tag = kind;
        grip->setCursor(GripCursorShape(kind));
        // The panel's colour shows through the grip.
        QImage face(1, 1, QImage::Format_ARGB32);
        // One pixel is enough, since Stretch spreads it over whatever size placeBorders gives the
        // grip.
        face.fill(ThemeColor);
        grip->Stretch = true;
        grip->SetPicture(std::move(face));
        // Only the press needs to know its image, to read the kind from the Tag; move and release
        // work from m_gripKind alone.
        grip->OnMouseDown = [this, grip](Qt::MouseButton, TShiftState, int32_t, int32_t) { GripMouseDown(grip); };
        grip->OnMouseUp = [this](Qt::MouseButton, TShiftState, int32_t, int32_t) { GripMouseUp(); };
        grip->OnMouseMove = [this](TShiftState, int32_t, int32_t) { GripMouseMove(); };
        m_grips[static_cast<size_t>(kind - 1)] = grip;
    };
    makeGrip(m_leftBorder, GripLeft);
    makeGrip(m_rightBorder, GripRight);
    makeGrip(m_bottomBorder, GripBottom);
    makeGrip(m_bottomBorder, GripBottomLeft);
    makeGrip(m_bottomBorder, GripBottomRight);
    // A form whose face is laid out keeps its content inside the borders, as
    // inside aligned panels.
    if (QLayout* layout = m_form->layout()) {
        // The border width is added to what the layout already has: a left margin of 4 becomes 7.
        // The top margin stays, as no border panel stands there.
        QMargins margins = layout->contentsMargins();
        margins.setLeft(margins.left() + BorderThickness);
        margins.setRight(margins.right() + BorderThickness);
        margins.setBottom(margins.bottom() + BorderThickness);
        layout->setContentsMargins(margins);
    }
    placeBorders();
    for (TPanel* panel : {m_leftBorder, m_rightBorder, m_bottomBorder})
        panel->show();
}

void TVistaOptik::ResetResizeBorders()
{
    if (!m_bordersCreated)
        return;
    placeBorders();
}

void TVistaOptik::placeBorders()
{
    if (!m_bordersCreated)
        return;
    // The outermost children: the bottom panel across the whole width, the
    // side panels from below the caption down to it, all above the content.
    const int32_t w = m_form->width();
    const int32_t h = m_form->height();
    const int32_t top = m_captionImage != nullptr ? m_captionImage->height() : 0;
    // For a form 400 high with a caption of 20, the sides get 400 - 3 - 20 = 377 pixels and end at
    // 397, where the bottom panel begins. On a form lower than caption and border together the
    // height is 0 instead of negative.
    const int32_t sideHeight = std::max(0, h - BorderThickness - top);
    m_bottomBorder->setGeometry(0, h - BorderThickness, w, BorderThickness);
    m_leftBorder->setGeometry(0, top, BorderThickness, sideHeight);
    m_rightBorder->setGeometry(w - BorderThickness, top, BorderThickness, sideHeight);
    // Grip positions count from their own panel, so the side grips start at 0 although their
    // panels start below the caption.
    Grip(GripLeft)->setGeometry(0, 0, BorderThickness, sideHeight);
    Grip(GripRight)->setGeometry(0, 0, BorderThickness, sideHeight);
    Grip(GripBottomLeft)->setGeometry(0, 0, BorderThickness, BorderThickness);
    Grip(GripBottomRight)->setGeometry(std::max(0, w - BorderThickness), 0, BorderThickness, BorderThickness);
    // The corner grips take 3 pixels at each end: on a form 400 wide this one is 394 wide and
    // covers x 3 to 396, so the three do not overlap.
    Grip(GripBottom)->setGeometry(BorderThickness, 0, std::max(0, w - 2 * BorderThickness), BorderThickness);
    for (TPanel* panel : {m_leftBorder, m_rightBorder, m_bottomBorder})
        panel->raise();
}

void TVistaOptik::GripMouseDown(TImage* grip)
{
    m_gripKind = grip != nullptr ? static_cast<int32_t>(grip->Tag) : 0;
}

void TVistaOptik::GripMouseUp()
{
    m_gripKind = 0;
}

void TVistaOptik::GripMouseMove()
{
    if (m_gripKind == 0)
        return;
    const QPoint cursor = CursorPos();
    // Read again on each move, so every step starts from the bounds the last one left, not from
    // those at the press.
    const QRect g = m_form->geometry();
    const int32_t left = g.x();
    const int32_t top = g.y();
    const int32_t width = g.width();
    const int32_t height = g.height();
    const auto atLeast = [](int32_t value) { return std::max(value, MinimumDragSize); };
    int32_t newLeft = left;
    int32_t newWidth = width;
    int32_t newHeight = height;
    switch (m_gripKind) {
    case GripRight:
        newWidth = atLeast(cursor.x() - left);
        // The height is not dragged here but still raised to the minimum: a form 80 high becomes
        // 100.
        newHeight = atLeast(height);
        break;
    case GripLeft:
        newLeft = cursor.x();
        // While the width is above the minimum the right edge stays in place: left 200, width 300
        // and a cursor at 180 give left 180 and width 320, again ending at 500.
        newWidth = atLeast(left + width - cursor.x());
        break;
    case GripBottom:
        newWidth = atLeast(width);
        newHeight = atLeast(cursor.y() - top);
        break;
    case GripBottomRight:
        newWidth = atLeast(cursor.x() - left);
        newHeight = atLeast(cursor.y() - top);
        break;
    case GripBottomLeft:
        newLeft = cursor.x();
        newWidth = atLeast(left + width - cursor.x());
        newHeight = atLeast(cursor.y() - top);
        break;
    default: return;
    }
    m_form->SetBounds(newLeft, top, newWidth, newHeight);
}

// ---- the form's own bottom grip ---------------------------------------------------

void TVistaOptik::SetupBottomGrip()
{
    if (m_form == nullptr)
        return;
    // The search covers the form's whole child tree; a form without an image of this name is left
    // as it is.
    auto* grip = m_form->findChild<TImage*>(QStringLiteral("borderBottom"));
    if (grip == nullptr)
        return;
    grip->OnMouseDown = [this](Qt::MouseButton, TShiftState, int32_t, int32_t) { m_bottomGripCaptured = true; };
    grip->OnMouseMove = [this](TShiftState, int32_t, int32_t) {
        if (!m_bottomGripCaptured)
            return;
        // The form lays itself out again at its present size.
        if (QLayout* layout = m_form->layout())
            layout->activate();
        // Runs after the layout has been activated, so pending layout changes are applied first.
        resizeHandler();
    };
    grip->OnMouseUp = [this](Qt::MouseButton, TShiftState, int32_t, int32_t) {
        m_bottomGripCaptured = false;
        m_form->raise();
    };
    grip->OnMouseEnter = [grip] { grip->setCursor(Qt::SizeVerCursor); };
    grip->OnMouseLeave = [grip] { grip->unsetCursor(); };
    paintBottomGrip(grip);
}

void TVistaOptik::paintBottomGrip(TImage* grip)
{
    const int32_t w = grip->width();
    const int32_t h = grip->height();
    // An image without an area gets an empty picture, since there is nothing to draw into.
    if (w <= 0 || h <= 0) {
        grip->SetPicture(QImage());
        return;
    }
    const SkinPictureSet& skin = SkinPictures();
    QImage face(w, h, QImage::Format_ARGB32);
    face.fill(SkinBaseColor);
    BlendFunction blend;
    blend.SourceConstantAlpha = BottomGripAlpha;
    blend.PerPixelAlpha = true;
    // The cut-out starts at the grip's own position in its parent, with negative positions read as
    // 0.
    AlphaBlend(face, 0, 0, w, h, skin.Aurora, std::max(0, grip->x()), std::max(0, grip->y()), w, h, blend);
    const QImage& mark = skin.GripBottom;
    // The mark is centred across the width and sits at the top edge; a skin without one leaves the
    // blended background alone.
    if (!mark.isNull())
        TransparentBltTopLeftKey(face, w / 2 - mark.width() / 2, 0, mark.width(), mark.height(), mark);
    grip->SetPicture(std::move(face));
    grip->Repaint();
}
