/*
 * Keeps a list of pages, shows the active one and draws and hit-tests the tabs itself. Tab
 * rectangles are not stored: layoutTabs works them out from the captions, images and current width
 * whenever painting, a mouse press or Relayout needs them, so all three agree. Changes to pages,
 * captions or tab visibility end in Relayout, which gives the pages the area the tab rows leave
 * and asks for a repaint. The public fields do not trigger it, so code that changes a size or the
 * image list must call it.
 */
#include "TElPageControl.h"

#include "TImageList.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPointer>

#include <algorithm>

namespace {

constexpr int TabPadding = 6;
// The close button's square: its side, and its distance from the tab's
// right end.
constexpr int CloseButtonSide = 16;
constexpr int CloseButtonMargin = 8;

} // namespace

// ---- TElTabSheet ---------------------------------------------------------------

TElTabSheet::TElTabSheet(TElPageControl* pageControl) : QWidget(pageControl), m_control(pageControl) {}

void TElTabSheet::SetCaption(const TQVString& caption)
{
    m_caption = caption;
    // A new caption width can wrap the tabs into more or fewer rows, which changes the height left
    // for the pages, so a repaint alone would not do.
    m_control->Relayout();
}

void TElTabSheet::SetImageIndex(int32_t index)
{
    m_imageIndex = index;
    m_control->Relayout();
}

void TElTabSheet::SetTabVisible(bool visible)
{
    if (m_tabVisible == visible)
        return;
    m_tabVisible = visible;
    m_control->tabVisibilityChanged(this);
}

int32_t TElTabSheet::PageIndex() const
{
    const auto& pages = m_control->m_pages;
    const auto it = std::find(pages.begin(), pages.end(), this);
    // A page made directly, not through AddPage, is not in the list and gets -1.
    return it == pages.end() ? -1 : static_cast<int32_t>(it - pages.begin());
}

// ---- TElPageControl ------------------------------------------------------------

TElPageControl::TElPageControl(QWidget* parent) : QWidget(parent) {}

TElTabSheet* TElPageControl::AddPage(const TQVString& caption)
{
    auto* page = new TElTabSheet(this);
    m_pages.push_back(page);
    page->m_caption = caption;
    // The first page becomes active by itself, as does one added after the active page was deleted
    // with no shown tab left to take over.
    if (m_active == nullptr)
        m_active = page;
    Relayout();
    return page;
}

TElTabSheet* TElPageControl::Pages(int32_t i) const
{
    if (i < 0 || i >= PageCount())
        return nullptr;
    return m_pages[static_cast<size_t>(i)];
}

void TElPageControl::DeletePage(TElTabSheet* page)
{
    const auto it = std::find(m_pages.begin(), m_pages.end(), page);
    if (it == m_pages.end())
        return;
    if (m_active == page) {
        // Hiding the tab first lets tabVisibilityChanged choose the successor, by the same rule as
        // for a hidden tab. It needs the page still in the list, since it searches outward from
        // the page's index. If no other tab is shown the page is still active afterwards, and the
        // pointer is cleared before the page goes.
        page->m_tabVisible = false;
        tabVisibilityChanged(page);
        if (m_active == page)
            m_active = nullptr;
    }
    // The page leaves the list before it is deleted, because Relayout touches each page in the
    // list.
    m_pages.erase(std::find(m_pages.begin(), m_pages.end(), page));
    delete page;
    Relayout();
}

void TElPageControl::SetActivePage(TElTabSheet* page)
{
    // Null is accepted and leaves no page showing; a page of another control is ignored.
    if (page != nullptr && page->m_control != this)
        return;
    m_active = page;
    Relayout();
}

void TElPageControl::tabVisibilityChanged(TElTabSheet* page)
{
    // Searches to the right first, then to the left. With pages 0 to 4, page 2 active and page 3
    // hidden too, hiding page 2 activates page 4; were page 4 also hidden, page 1 would be next.
    // With no shown tab left the page stays active.
    if (page == m_active && !page->m_tabVisible) {
        const int32_t index = page->PageIndex();
        TElTabSheet* next = nullptr;
        for (int32_t i = index + 1; i < PageCount() && next == nullptr; ++i)
            if (m_pages[static_cast<size_t>(i)]->m_tabVisible)
                next = m_pages[static_cast<size_t>(i)];
        for (int32_t i = index - 1; i >= 0 && next == nullptr; --i)
            if (m_pages[static_cast<size_t>(i)]->m_tabVisible)
                next = m_pages[static_cast<size_t>(i)];
        if (next != nullptr)
            m_active = next;
    }
    Relayout();
}

int32_t TElPageControl::tabHeight() const
{
    const int imageHeight = Images != nullptr ? Images->Height() : 0;
    return std::max({MinTabHeight, imageHeight + 4, fontMetrics().height() + 6});
}

int32_t TElPageControl::tabWidth(const TElTabSheet* page) const
{
    // A caption 50 pixels wide gives 50 + 12 = 62; a 16 pixel image adds 22 and the close button
    // 24, 108 in all.
    int width = fontMetrics().horizontalAdvance(QString::fromStdString(page->m_caption)) + 2 * TabPadding;
    if (Images != nullptr && page->m_imageIndex >= 0 && page->m_imageIndex < Images->Count())
        width += Images->Width() + TabPadding;
    if (ShowCloseButtons)
        width += CloseButtonSide + CloseButtonMargin;
    return std::max(MinTabWidth, width);
}

std::vector<std::pair<TElTabSheet*, QRect>> TElPageControl::layoutTabs() const
{
    // Rows fill from the left; the rows are stacked at the tab edge, the
    // first row at the edge itself.
    std::vector<std::vector<std::pair<TElTabSheet*, int>>> rows(1);
    int used = 0;
    for (TElTabSheet* page : m_pages) {
        if (!page->m_tabVisible)
            continue;
        // A tab wider than the control is cut to its width. The test for an empty row below then
        // lets it start a row without leaving an empty one before it.
        const int w = std::min(tabWidth(page), std::max(1, width()));
        if (!rows.back().empty() && used + w > width()) {
            rows.emplace_back();
            used = 0;
        }
        rows.back().emplace_back(page, w);
        used += w;
    }
    std::vector<std::pair<TElTabSheet*, QRect>> out;
    const int h = tabHeight();
    for (size_t r = 0; r < rows.size(); ++r) {
        int x = 0;
        // At the bottom edge later rows go upward: in a control 300 high with tabs 20 high, row 0
        // starts at 280 and row 1 at 260.
        const int y = TabPosition == etpTop ? static_cast<int>(r) * h : height() - static_cast<int>(r + 1) * h;
        for (const auto& [page, w] : rows[r]) {
            out.emplace_back(page, QRect(x, y, w, h));
            x += w;
        }
    }
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return a.first->PageIndex() < b.first->PageIndex(); });
    return out;
}

int32_t TElPageControl::TabAreaHeight() const
{
    // These start values make the result 0 for either tab position when no tab is shown. With rows
    // at 280 and 260 in a height of 300, top ends at 260 and the result is 40.
    int top = height();
    int bottom = 0;
    for (const auto& [page, r] : layoutTabs()) {
        top = std::min(top, r.top());
        bottom = std::max(bottom, r.bottom() + 1);
    }
    return TabPosition == etpTop ? bottom : height() - top;
}

QRect TElPageControl::CloseButtonRect(const TElTabSheet* page) const
{
    if (!ShowCloseButtons)
        return QRect();
    const QRect tab = TabRect(page);
    if (tab.isEmpty())
        return QRect();
    // QRect's right() is the last pixel inside, hence the + 1: a tab 100 wide at x 0 puts the
    // button at 76, covering 76 to 91 and leaving 8 pixels to the tab's end.
    return QRect(tab.right() + 1 - CloseButtonMargin - CloseButtonSide,
                 tab.top() + (tab.height() - CloseButtonSide) / 2, CloseButtonSide, CloseButtonSide);
}

QRect TElPageControl::TabRect(const TElTabSheet* page) const
{
    for (const auto& [p, r] : layoutTabs())
        if (p == page)
            return r;
    return QRect();
}

TElTabSheet* TElPageControl::TabAtPos(const QPoint& point) const
{
    for (const auto& [page, r] : layoutTabs())
        if (r.contains(point))
            return page;
    return nullptr;
}

void TElPageControl::Relayout()
{
    const int tabs = TabAreaHeight();
    // Tab rows can be taller than the control; the page height then stops at 0.
    const QRect area(0, TabPosition == etpTop ? tabs : 0, width(), std::max(0, height() - tabs));
    for (TElTabSheet* page : m_pages) {
        page->setGeometry(area);
        page->setVisible(page == m_active);
    }
    update();
}

void TElPageControl::resizeEvent(QResizeEvent*)
{
    Relayout();
}

void TElPageControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Color);
    for (const auto& [page, r] : layoutTabs()) {
        bool defaultDraw = true;
        if (OnDrawTab) {
            // Called through a copy, so the handler may replace or clear OnDrawTab while it runs.
            const auto handler = OnDrawTab;
            handler(this, painter, page, r, 0, defaultDraw);
        } else {
            painter.fillRect(r, page == m_active ? ActiveTabColor : InactiveTabColor);
        }
        if (!defaultDraw)
            continue;
        painter.setPen(TabBorderColor);
        // An outline drawn with a one pixel pen reaches one pixel past the rectangle's size, so it
        // is shrunk to stay inside the tab.
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        const QString caption = QString::fromStdString(page->m_caption);
        const int textWidth = fontMetrics().horizontalAdvance(caption);
        QImage image;
        if (Images != nullptr)
            image = Images->Image(page->m_imageIndex);
        const int imageWidth = image.isNull() ? 0 : image.width() + TabPadding;
        // The caption is centred in the tab beside the close button.
        const QRect close = CloseButtonRect(page);
        // For a tab 100 wide at x 0 with its button at 76, the room is 76 - 4 = 72; a caption of
        // 40 without an image then starts at 16. Content wider than the room starts at the tab's
        // left end.
        const int room = close.isEmpty() ? r.width() : close.left() - CloseButtonMargin / 2 - r.left();
        int x = r.left() + std::max(0, (room - textWidth - imageWidth) / 2);
        if (!image.isNull()) {
            painter.drawImage(x, r.top() + (r.height() - image.height()) / 2, image);
            x += imageWidth;
        }
        painter.setPen(TabTextColor);
        painter.drawText(QRect(x, r.top(), textWidth + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft, caption);
        if (!close.isEmpty()) {
            // A cross in a frame.
            painter.setPen(QPen(TabTextColor, 2));
            painter.drawRect(close.adjusted(1, 1, -1, -1));
            painter.drawLine(close.topLeft() + QPoint(5, 5), close.bottomRight() - QPoint(4, 4));
            painter.drawLine(QPoint(close.right() - 4, close.top() + 5), QPoint(close.left() + 5, close.bottom() - 4));
        }
    }
}

void TElPageControl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    TElTabSheet* page = TabAtPos(point);
    if (page == nullptr)
        return;
    // Tested before the check for the active page, so the active tab can be closed too.
    if (CloseButtonRect(page).contains(point)) {
        DeletePage(page);
        return;
    }
    if (page == m_active)
        return;
    if (OnChanging) {
        const QPointer<TElTabSheet> chosen(page);
        const auto handler = OnChanging;
        handler(this, page);
        // The handler may have deleted the page.
        if (chosen.isNull())
            return;
    }
    SetActivePage(page);
    if (OnChange)
        OnChange(this);
}

void TElPageControl::contextMenuEvent(QContextMenuEvent* event)
{
    bool handled = false;
    if (OnContextPopup)
        OnContextPopup(this, event->pos(), handled);
    // An ignored request goes on to the parent widget; this also happens when no handler is set.
    if (handled)
        event->accept();
    else
        event->ignore();
}
