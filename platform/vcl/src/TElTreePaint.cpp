// Row painting, header sections, the focused item and the mouse and resize
// events of the study tree control.

#include "TElTree.h"

#include "CaptionWrap.h"
#include "GdiBlend.h"
#include "OneLineText.h"
#include "TImageList.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeWidgetItem>

#include <algorithm>
#include <cstdlib>

namespace {

// The picture with its top-left pixel's colour left out.
void DrawTransparent(QPainter& painter, int x, int y, const QImage& picture)
{
    if (picture.isNull())
        return;
    QImage keyed = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = keyed.pixel(0, 0) & 0xFFFFFF;
    for (int row = 0; row < keyed.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(row));
        for (int column = 0; column < keyed.width(); ++column)
            if ((line[column] & 0xFFFFFF) == key)
                line[column] = 0;
    }
    painter.drawImage(x, y, keyed);
}

} // namespace

QRect TElTree::ItemRect(TElTreeItem* item) const
{
    if (item == nullptr || item->m_tree != this)
        return QRect();
    return visualItemRect(item->m_qt);
}

int32_t TElTree::CaptionWidth(TElTreeItem* item) const
{
    if (item == nullptr || item->m_tree != this)
        return 0;
    QString caption = OneLineText(QString::fromStdString(item->Text()));
    while (!caption.isEmpty() && caption.back().isSpace())
        caption.chop(1);
    if (caption.isEmpty())
        return 0;
    QFont captionFont = font();
    if (item->Italic())
        captionFont.setItalic(true);
    int left = TextCellLeft(item->Level()) + (item->ShowCheckBox() ? CheckBoxCellWidth : 0) + 2;
    if (Images != nullptr && item->ImageIndex >= 0) {
        const QImage picture = Images->Image(item->ImageIndex);
        if (!picture.isNull())
            left += picture.width() + 4;
    }
    // Measured on a surface like the rows' canvas: the screen's resolution
    // may differ from the picture's the rows are painted into.
    const QImage canvas(1, 1, QImage::Format_RGB32);
    return left + QFontMetrics(captionFont, &canvas).horizontalAdvance(caption);
}

int32_t TElTree::CaptionsWidth() const
{
    int32_t widest = 0;
    for (int32_t i = 0; i < m_items.Count(); ++i)
        widest = std::max(widest, CaptionWidth(m_items.Item(i)));
    return widest;
}

void TElTree::paintRowInto(TElRowCanvas& canvas, TElTreeItem* item, bool focused)
{
    QImage& image = canvas.Image;
    const int w = image.width();
    const int h = image.height();
    QPainter painter(&image);
    if (GradientBackground) {
        QLinearGradient gradient(0, 0, w, 0);
        gradient.setColorAt(0, GradientStartColor);
        gradient.setColorAt(1, GradientEndColor);
        painter.fillRect(0, 0, w, h, gradient);
    } else {
        painter.fillRect(0, 0, w, h, BkColor);
    }
    if (!BackgroundPicture.isNull())
        painter.drawImage(0, -m_paintRowTop, OpaqueView(BackgroundPicture.Get()));
    const int level = item->Level();
    // A check box takes its own cell before the text cell, so that neither
    // the selection nor an owner's drawing covers it.
    const QRect check = item->ShowCheckBox() ? CheckBoxRect(item) : QRect();
    const int textLeft = check.isNull() ? TextCellLeft(level) : std::max(TextCellLeft(level) + CheckBoxCellWidth,
                                                                          check.right() + 4);
    canvas.TextColor = TextColor;
    canvas.Font = font();
    if (item->Italic())
        canvas.Font.setItalic(true);
    if (item->m_qt->isSelected() && (focused || !HideSelection)) {
        painter.fillRect(textLeft, 0, w - textLeft, h, focused ? FocusedSelectColor : HideSelectColor);
        canvas.TextColor = focused ? FocusedSelectTextColor : HideSelectTextColor;
    }
    if (item->HasChildren()) {
        const QImage& sign = item->Expanded() ? MinusPicture : PlusPicture;
        if (!sign.isNull())
            DrawTransparent(painter, level * ItemIndent() + (ItemIndent() - sign.width()) / 2,
                            (h - sign.height()) / 2, sign);
    }
    int captionLeft = textLeft + 2;
    if (Images != nullptr && item->ImageIndex >= 0) {
        const QImage picture = Images->Image(item->ImageIndex);
        if (!picture.isNull()) {
            painter.drawImage(captionLeft, (h - picture.height()) / 2, picture);
            captionLeft += picture.width() + 4;
        }
    }
    painter.setFont(canvas.Font);
    painter.setPen(canvas.TextColor);
    // A caption wider than the row ends in an ellipsis rather than in half a
    // letter at the edge, so the reader sees that it goes on.
    // With the columns shown, the caption keeps to the first section and
    // each column text to its own.
    // The row picture is as wide as the whole tree; of a tree on the screen
    // only its view shows, which the vertical scroll bar narrows.
    const bool columns = ShowColumns() && columnCount() > 1;
    const int shownRight = isVisible() ? std::min(w, viewport()->width()) : w;
    const int captionRight = columns ? header()->sectionViewportPosition(0) + header()->sectionSize(0) : shownRight;
    const int captionWidth = std::max(0, captionRight - captionLeft - (columns ? 2 : 0));
    // Trailing blanks show nothing and go first: the blank caption of rows
    // that draw themselves must not end in an ellipsis.
    QString caption = OneLineText(QString::fromStdString(item->Text()));
    while (!caption.isEmpty() && caption.back().isSpace())
        caption.chop(1);
    // In a tree with word wrap on, a row its owner made taller than one line
    // shows a long caption on several, whole, where they fit in it.
    const QRect captionRect(captionLeft, 0, captionWidth, h);
    const QFontMetrics metrics = painter.fontMetrics();
    bool drawn = false;
    if (wordWrap() && h >= 2 * metrics.height() && metrics.horizontalAdvance(caption) > captionWidth) {
        QTextLayout layout(caption, canvas.Font, &image);
        const int height = WrapCaption(layout, captionWidth);
        if (height <= h) {
            layout.draw(&painter, QPointF(captionLeft, (h - height) / 2));
            drawn = true;
        }
    }
    if (!drawn)
        painter.drawText(captionRect, Qt::AlignVCenter | Qt::AlignLeft,
                         metrics.elidedText(caption, Qt::ElideRight, captionWidth));
    // The elision measures in fractions of a pixel: one more keeps it whole.
    if (!columns && !caption.isEmpty())
        canvas.WidthNeeded = captionLeft + metrics.horizontalAdvance(caption) + 1 + rowsViewMargin();
    for (int column = 1; columns && column < columnCount(); ++column) {
        if (header()->isSectionHidden(column))
            continue;
        const int left = header()->sectionViewportPosition(column) + 2;
        const int width = std::max(0, header()->sectionSize(column) - 4);
        painter.drawText(QRect(left, 0, width, h), Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(
                             OneLineText(QString::fromStdString(item->ColumnText(size_t(column - 1)))),
                             Qt::ElideRight, width));
    }
    painter.end();
    if (OnItemPostDraw)
        OnItemPostDraw(this, canvas, QRect(textLeft, 0, w - textLeft, h), item);
    if (!check.isNull()) {
        // Flat, where Qt looks for the user's click on it: ticked, a white
        // square with a dark frame and a dark tick; not ticked, only a frame
        // in the rows' text colour with the row's ground inside, so that on
        // a skin's dark ground it reads as an empty box, not as a light patch
        // (a white square there looked ticked or disabled, not empty).
        QPainter box(&image);
        const QRect r(check.left(), (h - check.height()) / 2, check.width(), check.height());
        if (!item->Checked()) {
            box.setPen(QPen(TextColor, 1));
            box.drawRect(r.adjusted(0, 0, -1, -1));
            box.drawRect(r.adjusted(1, 1, -2, -2));
        } else {
            box.fillRect(r, Qt::white);
            box.setPen(QPen(QColor(64, 64, 64), 1));
            box.drawRect(r.adjusted(0, 0, -1, -1));
            box.setRenderHint(QPainter::Antialiasing);
            box.setPen(QPen(Qt::black, 2));
            const QPointF a(r.left() + r.width() * 0.2, r.top() + r.height() * 0.5);
            const QPointF b(r.left() + r.width() * 0.42, r.top() + r.height() * 0.75);
            const QPointF c(r.left() + r.width() * 0.8, r.top() + r.height() * 0.25);
            box.drawLine(a, b);
            box.drawLine(b, c);
        }
    }
}

QRect TElTree::CheckBoxRect(TElTreeItem* item) const
{
    if (item == nullptr || item->m_tree != this || !item->ShowCheckBox())
        return QRect();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = QRect(TextCellLeft(item->Level()), 0, std::max(1, width()), sizeHintForRow(0));
    const QRect shown = visualItemRect(item->m_qt);
    if (shown.isValid())
        option.rect = QRect(shown.left(), 0, shown.width(), shown.height());
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect indicator = style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
    return QRect(indicator.left(), 0, indicator.width(), indicator.height());
}

int TElTree::rowsViewMargin() const
{
    // The scroll bar shows only once the rows are laid out, in the events
    // after the tree was filled: a row measured at once (a dialog fitting
    // its tree to the rows as it opens) took the view as wide as the tree,
    // and the bar that showed afterwards cut the row's end.
    const QScrollBar* bar = verticalScrollBar();
    const bool scrolls = bar != nullptr && verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
    const int reserved =
        2 * frameWidth() + (scrolls ? std::max(bar->sizeHint().width(), bar->isVisible() ? bar->width() : 0) : 0);
    return isVisible() ? std::max(reserved, width() - viewport()->width()) : reserved;
}

TElRowCanvas TElTree::paintedRow(TElTreeItem* item, bool focused, bool measuring)
{
    TElRowCanvas canvas;
    canvas.Measuring = measuring;
    canvas.Image = QImage(std::max(1, width()), std::max(1, item->OwnerHeight() ? sizeHintForRow(0) : item->Height()),
                          QImage::Format_RGB32);
    paintRowInto(canvas, item, focused);
    return canvas;
}

QImage TElTree::PaintRow(TElTreeItem* item, bool focused)
{
    if (item == nullptr || item->m_tree != this)
        return QImage();
    return paintedRow(item, focused, false).Image;
}

int32_t TElTree::RowWidthNeeded(TElTreeItem* item)
{
    if (item == nullptr || item->m_tree != this)
        return 0;
    return paintedRow(item, false, true).WidthNeeded;
}

int32_t TElTree::RowsWidthNeeded(int32_t most)
{
    int32_t widest = 0;
    for (int32_t i = 0; i < std::min(most, m_items.Count()); ++i)
        widest = std::max(widest, RowWidthNeeded(m_items.Item(i)));
    return widest;
}

void TElTree::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    auto* self = const_cast<TElTree*>(this);
    TElTreeItem* item = ItemOf(itemFromIndex(index));
    if (item == nullptr || option.rect.height() <= 0) {
        QTreeWidget::drawRow(painter, option, index);
        return;
    }
    TElRowCanvas canvas;
    canvas.Image = QImage(std::max(1, width()), option.rect.height(), QImage::Format_RGB32);
    self->m_paintRowTop = option.rect.top();
    self->paintRowInto(canvas, item, hasFocus());
    self->m_paintRowTop = 0;
    painter->drawImage(0, option.rect.top(), canvas.Image);
}

TQVString TElTree::HeaderSectionText(int32_t i) const
{
    if (i < 0 || i >= columnCount())
        return TQVString();
    return headerItem()->text(i).toStdString();
}

void TElTree::SetHeaderSectionText(int32_t i, const TQVString& text)
{
    if (i < 0)
        return;
    if (i >= columnCount())
        setColumnCount(i + 1);
    headerItem()->setText(i, QString::fromStdString(text));
}

int32_t TElTree::HeaderSectionWidth(int32_t i) const
{
    return i < 0 || i >= columnCount() ? 0 : header()->sectionSize(i);
}

void TElTree::SetHeaderSectionWidth(int32_t i, int32_t width)
{
    if (i >= 0 && i < columnCount())
        header()->resizeSection(i, width);
}

bool TElTree::HeaderSectionVisible(int32_t i) const
{
    return i >= 0 && i < columnCount() && !header()->isSectionHidden(i);
}

void TElTree::SetHeaderSectionVisible(int32_t i, bool visible)
{
    if (i >= 0 && i < columnCount())
        header()->setSectionHidden(i, !visible);
}

TElTreeItem* TElTree::ItemFocused() const
{
    return ItemOf(currentItem());
}

void TElTree::SetItemFocused(TElTreeItem* item)
{
    if (item == nullptr)
        setCurrentItem(nullptr);
    else if (item->m_tree == this)
        setCurrentItem(item->m_qt);
}

void TElTree::mousePressEvent(QMouseEvent* event)
{
    QTreeWidget::mousePressEvent(event);
    const QPoint p = event->position().toPoint();
    m_drag = event->button() == Qt::LeftButton && itemAt(p) != nullptr ? DragState::Pressed : DragState::None;
    m_dragPress = p;
    if (OnMouseDown) {
        OnMouseDown(this, event->button(), event->modifiers(), p.x(), p.y());
    }
}

void TElTree::mouseMoveEvent(QMouseEvent* event)
{
    if (m_drag != DragState::None && !(event->buttons() & Qt::LeftButton))
        m_drag = DragState::None;
    if (m_drag == DragState::None) {
        QTreeWidget::mouseMoveEvent(event);
        return;
    }
    // Qt's own handling would move the selection with the mouse; the drag
    // is of the item pressed, until the button is let go.
    if (m_drag == DragState::Dragging) {
        if (m_inProgramDrag)
            InProgramDrag::Move(event->globalPosition().toPoint());
        return;
    }
    const QPoint p = event->position().toPoint();
    const int distance = QApplication::startDragDistance();
    if (std::abs(p.x() - m_dragPress.x()) < distance && std::abs(p.y() - m_dragPress.y()) < distance)
        return;
    m_drag = DragState::Dragging;
    startInProgramDrag();
    if (m_inProgramDrag)
        InProgramDrag::Move(event->globalPosition().toPoint());
}

void TElTree::mouseReleaseEvent(QMouseEvent* event)
{
    const bool dropped = m_inProgramDrag;
    m_drag = DragState::None;
    m_inProgramDrag = false;
    QTreeWidget::mouseReleaseEvent(event);
    if (dropped) {
        if (InProgramDrag::Source() == this)
            InProgramDrag::Drop(event->globalPosition().toPoint());
        return;
    }
    if (OnMouseUp) {
        const QPoint p = event->position().toPoint();
        OnMouseUp(this, event->button(), event->modifiers(), p.x(), p.y());
    }
}

void TElTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && OnDblClick)
        OnDblClick(this);
}

void TElTree::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(viewport());
        if (GradientBackground) {
            QLinearGradient gradient(0, 0, std::max(1, width()), 0);
            gradient.setColorAt(0, GradientStartColor);
            gradient.setColorAt(1, GradientEndColor);
            painter.fillRect(viewport()->rect(), gradient);
        } else {
            painter.fillRect(viewport()->rect(), BkColor);
        }
        if (!BackgroundPicture.isNull())
            painter.drawImage(0, 0, OpaqueView(BackgroundPicture.Get()));
    }
    QTreeWidget::paintEvent(event);
}

void TElTree::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    if (OnResize)
        OnResize(this);
}

void TElTree::ApplyLook()
{
    setFrameShape(BorderNone ? QFrame::NoFrame : QFrame::StyledPanel);
    QPalette headerPalette = header()->palette();
    headerPalette.setColor(QPalette::Window, HeaderColor);
    headerPalette.setColor(QPalette::Button, HeaderColor);
    headerPalette.setColor(QPalette::ButtonText, HeaderFontColor);
    headerPalette.setColor(QPalette::WindowText, HeaderFontColor);
    header()->setPalette(headerPalette);
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
        QPalette barPalette = bar->palette();
        barPalette.setColor(QPalette::Window, ScrollBarColor);
        barPalette.setColor(QPalette::Button, ScrollBarColor);
        barPalette.setColor(QPalette::ButtonText, ScrollBarArrowColor);
        bar->setPalette(barPalette);
        bar->setTracking(ScrollTracking);
    }
}
