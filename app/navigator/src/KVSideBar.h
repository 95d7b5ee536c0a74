#pragma once
// The navigator's right-hand tool bar, so tools are at hand without the menu
// band: an accordion of eight headers (favourites, then the band's seven
// sections), the open one showing its tool tree. A click runs its tool only
// after a short delay, so that a drag can still cancel it; the right button
// opens the favourites menu, and tools are dragged onto the favourites to add
// them or within them to reorder. The top-right button folds the whole bar
// into a thin strip when space is short, and unfolds it.

#include "TPanel.h"
#include "TQVString.h"

#include <QPoint>

#include <array>
#include <cstdint>
#include <functional>

class TElTree;
class TElTreeItem;
class TNavigationForm;
class TTimer;
class TVistaOptik;
class TzColorBtn;

class KVSideBar : public TPanel
{
public:
    // owner: the navigation window (the bar's parent); skin: its skin, not
    // owned, may be null.
    KVSideBar(QWidget* owner, TVistaOptik* skin);
    ~KVSideBar() override;

    KVSideBar(const KVSideBar&) = delete;
    KVSideBar& operator=(const KVSideBar&) = delete;

    static constexpr int32_t SectionCount = 8;
    // The text numbers of the header captions, section 0 to 7.
    static constexpr std::array<int32_t, SectionCount> HeaderTexts{515, 6, 7, 508, 10, 510, 11, 509};

    // 0 the favourites, 1 to 7 the tool groups; owned by the panel.
    std::array<TElTree*, SectionCount> FTrees{};
    std::array<TzColorBtn*, SectionCount> FHeaders{};
    TzColorBtn* FToggleButton = nullptr;
    TVistaOptik* FSkin = nullptr;
    int32_t FExpandedWidth = 0;
    int32_t FCollapsedWidth = 0;
    TzColorBtn* FCurrentHeader = nullptr;

    // OnClick of the headers: shows the sender's section.
    void ShowSection(QObject* sender);
    // OnClick of the collapse button; a null sender only places the button.
    void ToggleCollapsed(QObject* sender);
    bool Collapsed() const;
    // Re-applies the skin's tree theming to the current section's tree.
    void ThemeCurrentTree();
    // Makes each row of the trees whose tool name is too long for one line
    // beside its icon as tall as the name needs on several, and the others
    // one line high again; collapsed, every row is one line. The bar keeps
    // its width: wider, it covered the viewers' images.
    void FitRowsToCaptions();
    // Refills the favourites section of every menu band that shows it.
    void RefreshMenuBandFavourites();
    // The section shown (index of FCurrentHeader).
    int32_t CurrentSection() const;

    // Tree events.
    void TreeMouseUp(QObject* sender, Qt::MouseButton button, int32_t x, int32_t y);
    void TreeStartDrag(QObject* sender);
    void TreeContextPopup(QObject* sender, QPoint position, bool& handled);
    void FavouritesCompareItems(TElTree* sender, TElTreeItem* item1, TElTreeItem* item2, int32_t& result);
    void FavouritesCanDrag(TElTree* sender, TElTreeItem* item, bool& canDrag);
    void FavouritesDragOver(TElTree* sender, QObject* source, int32_t x, int32_t y, bool& accept);
    void FavouritesDragDrop(TElTree* sender, QObject* source, int32_t x, int32_t y);
    void ClickTimerTimer();

    // Calls into the navigation window (tests replace them): running a tool,
    // storing the favourites, and adding a catalogue entry to a tree.
    std::function<void(int32_t tool)> ExecuteToolCall;
    std::function<void()> SaveFavouritesCall;
    std::function<TElTreeItem*(TElTree* tree, int32_t tool, const TQVString& caption)> AddToolItemCall;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TNavigationForm* form() const;
    TzColorBtn* makeHeader(const TQVString& caption);
    // Places the headers and the current tree for the panel's height.
    void layoutSection();
    void placeToggleButton();
    bool ownsItem(const TElTreeItem* item) const;
    int32_t m_current = 0;
};

// The click timer of the side bar made last (100 ms, idle while disabled)
// and the tree item its tick runs; one side bar is assumed. Null when none.
extern TTimer* ClickTimer;
extern TElTreeItem* ClickedItem;
