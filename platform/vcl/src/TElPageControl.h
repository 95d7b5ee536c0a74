#pragma once
// The page control: pages stacked in one area, their tabs along the bottom
// edge (or the top, TabPosition), wrapped into as many rows as the width
// needs; the first row lies at that edge. A tab shows its page's image (from
// the control's image list) and caption, centred; a page whose tab is hidden
// takes no tab place and cannot be chosen by the user.
//
// - OnChanging runs with the new page when the user chooses another tab,
//   before the change; OnChange runs after it. Neither runs when code sets
//   the active page.
// - Hiding the active page's tab makes the next page with a shown tab (else
//   the previous one) active, without OnChange.
// - OnContextPopup runs for a context-menu request anywhere on the control,
//   with the position in the control; a handler that sets `handled` keeps
//   any default menu away.
// - With ShowCloseButtons every tab carries a close button at its right
//   end; a press on it deletes that tab's page (and whatever the page owns),
//   without OnChanging or OnChange. Off by default: no close buttons.
// - OnDrawTab runs for every tab before it is drawn, with the painter, the
//   page, the tab rectangle and the drawing step (0: the tab's face); a
//   handler that clears `defaultDraw` draws the tab alone, else the control
//   draws its caption and image over what the handler drew.

#include "TQVString.h"

#include <QColor>
#include <QWidget>

class QPainter;

#include <cstdint>
#include <functional>
#include <vector>

class TElPageControl;
class TImageList;

class TElTabSheet : public QWidget
{
public:
    explicit TElTabSheet(TElPageControl* pageControl);

    TElPageControl* PageControl() const { return m_control; }
    TQVString Caption() const { return m_caption; }
    void SetCaption(const TQVString& caption);
    int32_t ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int32_t index);
    bool TabVisible() const { return m_tabVisible; }
    void SetTabVisible(bool visible);
    // Index among the control's pages.
    int32_t PageIndex() const;

    intptr_t Tag = 0;

private:
    friend class TElPageControl;
    TElPageControl* m_control;
    TQVString m_caption;
    int32_t m_imageIndex = -1;
    bool m_tabVisible = true;
};

enum TElTabPosition
{
    etpBottom,
    etpTop
};

class TElPageControl : public QWidget
{
public:
    explicit TElPageControl(QWidget* parent = nullptr);

    // A new page at the end; the control owns it (Qt parent).
    TElTabSheet* AddPage(const TQVString& caption);
    int32_t PageCount() const { return static_cast<int32_t>(m_pages.size()); }
    // Page i, null out of range.
    TElTabSheet* Pages(int32_t i) const;
    // Removes and deletes the page.
    void DeletePage(TElTabSheet* page);

    TElTabSheet* ActivePage() const { return m_active; }
    void SetActivePage(TElTabSheet* page);
    int32_t ActivePageIndex() const { return m_active ? m_active->PageIndex() : -1; }

    // The page whose tab lies under the point of the control, null for none.
    TElTabSheet* TabAtPos(const QPoint& point) const;
    // The tab's rectangle in the control; empty for a hidden tab.
    QRect TabRect(const TElTabSheet* page) const;
    // Height of the tab rows together.
    int32_t TabAreaHeight() const;
    // The close button's rectangle of a shown tab in the control; empty
    // without close buttons or for a hidden tab.
    QRect CloseButtonRect(const TElTabSheet* page) const;

    // Not owned; tab images come from it.
    TImageList* Images = nullptr;
    int32_t MinTabWidth = 40;
    int32_t MinTabHeight = 10;
    QColor ActiveTabColor{75, 147, 167};
    QColor InactiveTabColor{64, 124, 142};
    QColor Color{75, 147, 167};
    QColor TabBorderColor{Qt::white};
    QColor TabTextColor{Qt::white};

    QColor TabBkColor{64, 124, 142};
    TElTabPosition TabPosition = etpBottom;
    bool ShowCloseButtons = false;

    std::function<void(TElPageControl* sender, TElTabSheet* newPage)> OnChanging;
    std::function<void(TElPageControl* sender)> OnChange;
    std::function<void(TElPageControl* sender, QPainter& canvas, TElTabSheet* page, const QRect& rect, int32_t step,
                       bool& defaultDraw)>
        OnDrawTab;
    std::function<void(QWidget* sender, QPoint mousePos, bool& handled)> OnContextPopup;
    intptr_t Tag = 0;

    // Lays pages and tabs out again (after a change of sizes or images).
    void Relayout();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class TElTabSheet;
    int32_t tabHeight() const;
    int32_t tabWidth(const TElTabSheet* page) const;
    // Tab rectangles of the shown tabs, in page order.
    std::vector<std::pair<TElTabSheet*, QRect>> layoutTabs() const;
    void tabVisibilityChanged(TElTabSheet* page);

    std::vector<TElTabSheet*> m_pages;
    TElTabSheet* m_active = nullptr;
};
