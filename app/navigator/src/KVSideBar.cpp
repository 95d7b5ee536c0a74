/*
 * Lays out a stack of section headers with the tree of one section open between them, starts tools
 * on clicks and takes drops into the favourites. A click is only noted at first: the timer starts
 * the tool 100 ms later, which lets a drag that begins meanwhile cancel it. Choosing a section,
 * collapsing and resizing all lead through layoutSection, which ends by fitting the row heights to
 * the captions. The navigation form is reached through call members set in the constructor. The
 * timer and the clicked item are globals that the bar made last takes over.
 */
#include "KVSideBar.h"

#include "ControllerGlobals.h"
#include "NavigationProgramCalls.h"
#include "QVEnvironment.h"
#include "QVLanguage.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TElTree.h"
#include "TIniFile.h"
#include "TNavigationForm.h"
#include "TPopupMenu.h"
#include "TTimer.h"
#include "TVistaOptik.h"
#include "TzColorBtn.h"

#include "CaptionWrap.h"
#include "OneLineText.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextLayout>

#include <algorithm>

// Made by the bar's constructor as its child, so it goes with that bar. The handlers check for
// null because the destructor clears it.
TTimer* ClickTimer = nullptr;
TElTreeItem* ClickedItem = nullptr;

namespace {

const QColor SideBarHighlight(75, 175, 197);
const QColor SideBarShadow(75, 147, 167);

// ceiling((y + 1) / h) for a row height h above 0.
int32_t RowAfter(int32_t y, int32_t h)
{
    const int32_t v = y + 1;
    // For rows of 20 pixels, y = 19 gives (20 + 19) / 20 = 1 and y = 20 gives (21 + 19) / 20 = 2.
    // Integer division rounds towards zero, which is already the ceiling for negative values, so
    // these go the other way: y = -30 gives -(29 / 20) = -1.
    return v >= 0 ? (v + h - 1) / h : -((-v) / h);
}

// The same for the tree's own rows, which differ in height where a tool's
// name wraps onto two lines; rows of height h while the tree has laid out no
// rows (not shown yet).
int32_t RowAfterInTree(const TElTree& tree, int32_t y, int32_t h)
{
    int32_t after = 0;
    for (int32_t i = 0; i < tree.Items().RootCount(); ++i) {
        const QRect row = tree.ItemRect(tree.Items().RootItem(i));
        if (row.isEmpty())
            return RowAfter(y, h);
        // With rows from 0 to 19 and from 20 to 59, y = 30 lies in the second and gives 2. A point
        // above the first row gives 0, one below the last row gives their number.
        if (row.top() <= y)
            after = i + 1;
    }
    return after;
}

} // namespace

KVSideBar::KVSideBar(QWidget* owner, TVistaOptik* skin) : TPanel(owner), FSkin(skin)
{
    setObjectName("SideBar");
    ClickTimer = new TTimer(this);
    ClickTimer->SetEnabled(false);
    ClickTimer->SetInterval(100);
    ClickTimer->OnTimer = [this] { ClickTimerTimer(); };
    ClickedItem = nullptr;

    for (int32_t k = 0; k < SectionCount; ++k)
        FHeaders[k] = makeHeader(GetUiText(HeaderTexts[k]));
    FToggleButton = makeHeader(">>");
    FToggleButton->resize(30, FToggleButton->height());
    // Far to the right until layoutSection, at the end of the constructor, moves it to the bar's
    // edge. That move keeps the y set here.
    FToggleButton->move(5000, 0);
    FToggleButton->OnClick = [this] { ToggleCollapsed(FToggleButton); };
    for (TzColorBtn* header : FHeaders)
        header->OnClick = [this, header] { ShowSection(header); };

    for (int32_t k = 0; k < SectionCount; ++k) {
        auto* tree = new TElTree(this);
        tree->setObjectName(QString("SideBarTree%1").arg(k));
        tree->Tag = k;
        // A tool name too long for the bar's width shows on two lines.
        tree->setWordWrap(true);
        tree->OnMouseUp = [this](TElTree* sender, Qt::MouseButton button, Qt::KeyboardModifiers, int32_t x,
                                 int32_t y) { TreeMouseUp(sender, button, x, y); };
        tree->OnStartDrag = [this](TElTree* sender) { TreeStartDrag(sender); };
        // A refill can place a new item at the freed address of the clicked one,
        // so the click is forgotten when its item goes, not compared later.
        tree->OnItemDeletion = [](TElTree*, TElTreeItem* item) {
            if (item == ClickedItem)
                ClickedItem = nullptr;
        };
        tree->OnContextPopup = [this](TElTree* sender, QPoint at, bool& handled) {
            TreeContextPopup(sender, at, handled);
        };
        // Only the favourites tree accepts drops. The other trees can still be dragged from, as
        // the start of a drag is handled for all of them.
        if (k == 0) {
            tree->OnCompareItems = [this](TElTree* sender, TElTreeItem* a, int32_t& result, TElTreeItem* b) {
                FavouritesCompareItems(sender, a, b, result);
            };
            tree->OnCanDrag = [this](TElTree* sender, TElTreeItem* item, bool& canDrag) {
                FavouritesCanDrag(sender, item, canDrag);
            };
            tree->OnDragOver = [this](TElTree* sender, QObject* source, int32_t x, int32_t y, bool& accept) {
                FavouritesDragOver(sender, source, x, y, accept);
            };
            tree->OnDragDrop = [this](TElTree* sender, QObject* source, int32_t x, int32_t y) {
                FavouritesDragDrop(sender, source, x, y);
            };
        } else {
            tree->hide();
        }
        FTrees[k] = tree;
    }
    // The trees were made after the button and would lie over it.
    FToggleButton->raise();
    FCurrentHeader = FHeaders[0];

    // The form is looked up at each call, not kept from the construction. A caller can put its own
    // function in place of each of the three.
    ExecuteToolCall = [this](int32_t tool) {
        if (TNavigationForm* navigator = form())
            navigator->ExecuteTool(tool);
    };
    SaveFavouritesCall = [this] {
        if (TNavigationForm* navigator = form())
            navigator->SaveFavourites();
    };
    AddToolItemCall = [this](TElTree* tree, int32_t tool, const TQVString& caption) -> TElTreeItem* {
        TNavigationForm* navigator = form();
        return navigator != nullptr ? navigator->AddToolItem(tree, tool, caption) : nullptr;
    };
    // Needs the headers, the trees and the toggle button, so it comes after all of them.
    layoutSection();
}

KVSideBar::~KVSideBar()
{
    // The globals may belong to a bar made later, which must keep them. The timer itself is
    // deleted with the children after this body, so the pointer is cleared here.
    if (ClickTimer != nullptr && ClickTimer->parent() == this) {
        ClickTimer = nullptr;
        ClickedItem = nullptr;
    }
}

TNavigationForm* KVSideBar::form() const
{
    // The nearest form among the parents comes first; the global one serves a bar that does not
    // lie in a navigation form.
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (auto* navigator = dynamic_cast<TNavigationForm*>(w))
            return navigator;
    }
    return NavigationForm;
}

TzColorBtn* KVSideBar::makeHeader(const TQVString& caption)
{
    const int32_t s = DefaultFontSize + TreeBigFontSizeDiff;
    auto* button = new TzColorBtn(this);
    button->SetCaption(caption);
    // The lower bound keeps a header visible, and the font size valid, when the size settings add
    // up to zero or less.
    button->setFixedHeight(std::max(1, 2 * s));
    QFont font(QString::fromStdString(GlobalFontName));
    font.setPointSize(std::max(1, s));
    button->setFont(font);
    button->SetFontColor(Qt::white);
    button->SetColor(SideBarShadow);
    button->SetFlat(true);
    button->SetHighlightColor(SideBarHighlight);
    button->SetShadowColor(SideBarShadow);
    return button;
}

int32_t KVSideBar::CurrentSection() const
{
    return m_current;
}

void KVSideBar::ShowSection(QObject* sender)
{
    const auto it = std::find(FHeaders.begin(), FHeaders.end(), sender);
    // Anything but one of the headers, null included, changes nothing.
    if (it == FHeaders.end())
        return;
    m_current = static_cast<int32_t>(it - FHeaders.begin());
    // Kept for ToggleCollapsed, which opens the same section again at the new width.
    FCurrentHeader = *it;
    layoutSection();
    if (FSkin != nullptr)
        FSkin->ThemeTree(FTrees[m_current], false);
    // The theming may give the tree another font.
    FitRowsToCaptions();
}

// Gives each row the height its caption needs at the tree's present width and font, so it has to
// run again whenever one of the two, the captions or the collapsed state changes.
void KVSideBar::FitRowsToCaptions()
{
    const bool oneLine = Collapsed();
    // Measured on a surface like the rows' pictures, as the row paint does.
    const QImage canvas(1, 1, QImage::Format_RGB32);
    for (TElTree* tree : FTrees) {
        if (tree == nullptr)
            continue;
        const QFontMetrics metrics(tree->font(), &canvas);
        // The margin above and below the text a one-line row has.
        QStyleOptionViewItem option;
        option.initFrom(tree);
        option.font = tree->font();
        option.fontMetrics = QFontMetrics(option.font);
        option.text = QStringLiteral("X");
        option.features = QStyleOptionViewItem::HasDisplay;
        // The height the style itself gives a row of one line, measured with a sample text. What
        // it has beyond the font's height, at least 2 pixels, is added to wrapped captions as
        // well.
        const int32_t oneRow = tree->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), tree).height();
        const int32_t margin = std::max(2, oneRow - option.fontMetrics.height());
        // Each row's height for rows that end at rowsRight; all of them.
        const auto fit = [&](int32_t rowsRight) {
            int32_t total = 0;
            for (int32_t i = 0; i < tree->Items().Count(); ++i) {
                TElTreeItem* item = tree->Items().Item(i);
                QString caption = OneLineText(QString::fromStdString(item->Text()));
                // Trailing blanks would count towards the width and could wrap a caption whose
                // visible text fits.
                while (!caption.isEmpty() && caption.back().isSpace())
                    caption.chop(1);
                const int32_t advance = metrics.horizontalAdvance(caption);
                // Where the row paint puts the caption: after the icon.
                const int32_t captionLeft = tree->CaptionWidth(item) - advance;
                const int32_t room = rowsRight - captionLeft;
                // With rows ending at 200 and the caption starting at 40 there is room for 160: a
                // caption 150 wide keeps one line, one 190 wide wraps. Where no room is left at
                // all there is nothing to wrap into, so the row stays at one line too.
                if (oneLine || caption.isEmpty() || advance <= room || room <= 0) {
                    if (!item->OwnerHeight())
                        item->SetOwnerHeight(true);
                    total += oneRow;
                    continue;
                }
                QTextLayout layout(caption, tree->font(), &canvas);
                const int32_t height = WrapCaption(layout, room) + margin;
                // Set only when the row has no height of its own yet or another one, so a repeated
                // fit leaves the items alone.
                if (item->OwnerHeight() || item->Height() != height) {
                    item->SetHeight(height);
                    item->SetOwnerHeight(false);
                }
                total += height;
            }
            return total;
        };
        // The rows as wide as the tree; where they are then higher than it,
        // it shows a scroll bar beside them, which their room leaves out.
        const int32_t inside = 2 * tree->frameWidth();
        // In a tree 200 wide and 300 high with a frame of 1, the rows first end at 198. Only if
        // they add up to more than 298 are they fitted again, with a scroll bar of 16 to 182.
        if (fit(tree->width() - inside) > tree->height() - inside)
            fit(tree->width() - inside - tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree));
    }
}

void KVSideBar::layoutSection()
{
    const int32_t h = FHeaders[0]->height();
    const int32_t H = height();
    const int32_t k = m_current;
    for (int32_t i = 0; i < SectionCount; ++i) {
        // The headers up to the open section stack from the top, the others from the bottom. With
        // four headers of 20 in a bar of 400 and section 1 open, they lie at 0, 20, 360 and 380,
        // and the tree fills 40 to 360.
        const int32_t top = i <= k ? i * h : H - (SectionCount - i) * h;
        FHeaders[i]->setGeometry(0, top, width(), h);
    }
    // Every other tree lies behind the one shown; hidden, it takes no input.
    for (int32_t i = 0; i < SectionCount; ++i) {
        if (i != k)
            FTrees[i]->hide();
    }
    const int32_t top = (k + 1) * h;
    const int32_t bottom = H - (SectionCount - 1 - k) * h;
    // In a bar too low for its headers the bottom lies above the top; the tree then gets no height
    // instead of a negative one.
    FTrees[k]->setGeometry(0, top, width(), std::max(0, bottom - top));
    FTrees[k]->show();
    FTrees[k]->raise();
    placeToggleButton();
    // The tree has just been raised, so the button has to be raised after it to stay on top.
    FToggleButton->raise();
    FitRowsToCaptions();
}

void KVSideBar::placeToggleButton()
{
    FToggleButton->move(width() - FToggleButton->width() + 2, FToggleButton->y());
}

bool KVSideBar::Collapsed() const
{
    // The button's caption is the only record of the state, so no other code may change it for
    // display.
    return FToggleButton->Caption() == "<<";
}

void KVSideBar::ToggleCollapsed(QObject* sender)
{
    // A call without a sender only puts the button back at the edge and changes no state.
    if (sender == nullptr) {
        placeToggleButton();
        return;
    }
    const bool collapse = FToggleButton->Caption() == ">>";
    if (collapse) {
        // Changed before ShowSection runs below, because the row fitting there asks Collapsed()
        // whether captions may wrap.
        FToggleButton->SetCaption("<<");
        setFixedWidth(std::max(0, FCollapsedWidth));
        for (int32_t k = 0; k < SectionCount; ++k) {
            // The short captions are cut from the full text each time, not from what the header
            // shows. A first header "Favoriten" becomes "F" with four blanks; the others keep two
            // characters and get three.
            const QString full = QString::fromStdString(GetUiText(HeaderTexts[k]));
            // Characters, not bytes: a German umlaut stays whole.
            const QString kept = k == 0 ? full.left(1) + "    " : full.left(2) + "   ";
            FHeaders[k]->SetCaption(kept.toStdString());
        }
    } else {
        FToggleButton->SetCaption(">>");
        setFixedWidth(std::max(0, FExpandedWidth));
        for (int32_t k = 0; k < SectionCount; ++k)
            FHeaders[k]->SetCaption(GetUiText(HeaderTexts[k]));
    }
    placeToggleButton();
    // Lays the open section out at the new width and skins its tree again.
    ShowSection(FCurrentHeader);
    if (FSkin != nullptr)
        FSkin->ResetResizeBorders();
    try {
        // Stored as 1 for collapsed and 0 for expanded. A failed write is logged and the bar keeps
        // its new state.
        TIniFile(GetConfigDir() + "zuvor.ini").WriteInteger("ViewerSettings", "HideSideBar", collapse ? 1 : 0);
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_ERROR, "HideSideBar not stored: " << e.what());
    }
}

void KVSideBar::ThemeCurrentTree()
{
    if (FSkin != nullptr)
        FSkin->ThemeTree(FTrees[m_current], false);
    // Runs without a skin as well, since callers rely on the rows fitting afterwards.
    FitRowsToCaptions();
}

void KVSideBar::RefreshMenuBandFavourites()
{
    const NavigatorMenuBandCalls& bands = NavigationCalls.Bands;
    // A negative count gives no pass and one above MonitorSlots is cut to it, so the index stays
    // within the slots.
    const auto monitors = static_cast<size_t>(std::clamp<int32_t>(MonitorCount, 0, MonitorSlots));
    for (size_t i = 0; i < monitors; ++i) {
        TNEWTOPFORM_R* band = MenuBands[i];
        // Bands showing another section are left alone; they hold no favourites that could be out
        // of date.
        if (band != nullptr && bands.CurrentSection &&
            bands.CurrentSection(band) == MenuBandFavouritesSection && bands.FillSection)
            bands.FillSection(band, MenuBandFavouritesSection);
    }
}

void KVSideBar::TreeMouseUp(QObject* sender, Qt::MouseButton button, int32_t, int32_t)
{
    auto* tree = dynamic_cast<TElTree*>(sender);
    if (tree == nullptr || tree->Selected() == nullptr || button != Qt::LeftButton)
        return;
    if (ClickTimer != nullptr)
        ClickTimer->SetEnabled(true);
    // The tool does not start here but when the timer fires. A second click before that replaces
    // the item, so one tool starts, not two.
    ClickedItem = tree->Selected();
}

bool KVSideBar::ownsItem(const TElTreeItem* item) const
{
    // Reads the item's tree, so the item must be known to exist; ClickTimerTimer makes sure of
    // that first.
    return item != nullptr && std::find(FTrees.begin(), FTrees.end(), item->Tree()) != FTrees.end();
}

void KVSideBar::ClickTimerTimer()
{
    if (ClickTimer != nullptr)
        ClickTimer->SetEnabled(false);
    TElTreeItem* item = ClickedItem;
    // Forgotten before the tool runs, so that nothing the tool brings about finds the click still
    // pending.
    ClickedItem = nullptr;
    // The item may have gone with a refill or a removal since the click.
    bool alive = false;
    // Compares addresses only and does not touch the item, which may be gone.
    for (TElTree* tree : FTrees) {
        for (int32_t i = 0; !alive && item != nullptr && i < tree->Items().Count(); ++i)
            alive = tree->Items().Item(i) == item;
    }
    if (alive && ownsItem(item) && ExecuteToolCall)
        ExecuteToolCall(static_cast<int32_t>(item->Tag));
}

void KVSideBar::TreeStartDrag(QObject*)
{
    // A press that turns into a drag is no click, so the pending start is dropped.
    if (ClickTimer != nullptr)
        ClickTimer->SetEnabled(false);
    ClickedItem = nullptr;
    // The favourites are opened because they are the place to drop on. The events are then
    // processed so that their tree is laid out and painted before the drag goes on.
    ShowSection(FHeaders[0]);
    QCoreApplication::processEvents();
}

void KVSideBar::TreeContextPopup(QObject* sender, QPoint position, bool& handled)
{
    // Set before the checks, so the request counts as dealt with even when no menu opens.
    handled = true;
    auto* tree = dynamic_cast<TElTree*>(sender);
    TNavigationForm* navigator = form();
    if (tree == nullptr || tree->Selected() == nullptr || navigator == nullptr || !navigator->PopupMenu1)
        return;
    // Has to be set before the menu opens: its popup and click handlers find their target through
    // it.
    navigator->PopupMenu1->PopupComponent = tree;
    const QPoint at = tree->viewport()->mapToGlobal(QPoint(position.x() + 3, position.y()));
    navigator->PopupMenu1->Popup(at.x(), at.y());
}

void KVSideBar::FavouritesCompareItems(TElTree*, TElTreeItem*, TElTreeItem*, int32_t& result)
{
    // Every pair counts as equal, so no order by caption comes from here.
    result = 0;
}

void KVSideBar::FavouritesCanDrag(TElTree*, TElTreeItem*, bool& canDrag)
{
    canDrag = true;
}

void KVSideBar::FavouritesDragOver(TElTree*, QObject*, int32_t, int32_t, bool& accept)
{
    accept = true;
}

void KVSideBar::FavouritesDragDrop(TElTree* sender, QObject* source, int32_t, int32_t y)
{
    TElTree* favourites = FTrees[0];
    auto* from = dynamic_cast<TElTree*>(source);
    TElTreeItem* item = from != nullptr ? from->Selected() : nullptr;
    if (item != nullptr && sender == favourites) {
        // An item whose row is not laid out has no height; the font's height then stands in, as
        // the division by it needs a value above 0.
        int32_t h = from->ItemRect(item).height();
        if (h <= 0)
            h = std::max(1, from->fontMetrics().height());
        int32_t p = RowAfterInTree(*favourites, y, h);
        const int32_t count = favourites->Items().RootCount();
        if (from == favourites) {
            // Taking the item out moves the rows behind it up by one. In a, b, c, d, dropping b on
            // d gives p = 4, less one 3, and the order a, c, d, b.
            if (item->Index() < p)
                --p;
            item->MoveToIns(nullptr, std::clamp(p, 0, std::max(0, count - 1)));
        } else {
            // The count is from before the new item is added, so p may equal it, which means the
            // end of the list.
            p = std::clamp(p, 0, count);
            if (TElTreeItem* added = AddToolItemCall ? AddToolItemCall(favourites, static_cast<int32_t>(item->Tag),
                                                                          item->Text())
                                                        : nullptr)
                added->MoveToIns(nullptr, p);
            // The new favourite's caption may need two lines; moving an item within the tree
            // changes no caption, so that branch does without.
            FitRowsToCaptions();
        }
    }
    // Runs after every drop, also one that moved nothing, and so brings the menu bands up to date
    // as well.
    if (SaveFavouritesCall)
        SaveFavouritesCall();
}

void KVSideBar::resizeEvent(QResizeEvent* event)
{
    TPanel::resizeEvent(event);
    // The trees get their new size here, before the theming below cuts the background to it.
    layoutSection();
    // The skin's background is cut to the tree's size. The window's resize
    // handler skins the tree as well, but while the window is hidden (the
    // start-up gives it its stored size so) the bar is laid out only when
    // it is first shown, after that handler ran.
    ThemeCurrentTree();
}
