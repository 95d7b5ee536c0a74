// The navigation window's width for the captions it shows: the side bar's
// tool names and the study tree's patient rows, whole in the program's font.

#include "TNavigationForm.h"

#include "KVSideBar.h"
#include "TElTree.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace {

// Room kept after the longest caption: the row paint's elision measures the
// text in fractions of a pixel.
constexpr int32_t CaptionSlack = 4;

// The width a tree needs for its longest caption: its rows' area, its frame
// and the scroll bar it shows.
int32_t treeWidthForCaptions(const TElTree& tree)
{
    const QScrollBar* bar = tree.verticalScrollBar();
    const int32_t scroll = bar != nullptr && bar->isVisible() ? bar->width() : 0;
    return tree.CaptionsWidth() + CaptionSlack + 2 * tree.frameWidth() + scroll;
}

} // namespace

void TNavigationForm::FitWidthToCaptions()
{
    int32_t barGrowth = 0;
    if (SideBar != nullptr) {
        int32_t needed = 0;
        for (const TElTree* tree : SideBar->FTrees)
            if (tree != nullptr)
                needed = std::max(needed, treeWidthForCaptions(*tree));
        if (needed > SideBar->FExpandedWidth) {
            if (!SideBar->Collapsed()) {
                barGrowth = needed - SideBar->FExpandedWidth;
                SideBar->setFixedWidth(needed);
            }
            SideBar->FExpandedWidth = needed;
        }
    }
    // The study trees are measured once they are laid out on the screen.
    int32_t treeShortfall = 0;
    for (const TElTree* tree : {ElTree1, ElTree4})
        if (tree != nullptr && tree->isVisible())
            treeShortfall = std::max(treeShortfall, treeWidthForCaptions(*tree) - tree->width());
    int32_t growth = barGrowth + std::max(0, treeShortfall);
    if (growth <= 0)
        return;
    const QScreen* shown = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (shown != nullptr)
        growth = std::min(growth, std::max(0, shown->availableGeometry().right() + 1 - x() - width()));
    if (growth > 0)
        resize(width() + growth, height());
}

void TNavigationForm::FitWidthToCaptionsSoon()
{
    if (m_fitWidthPending)
        return;
    m_fitWidthPending = true;
    QTimer::singleShot(0, this, [this] {
        m_fitWidthPending = false;
        FitWidthToCaptions();
    });
}
