// The navigation window's width for the captions of its study trees: a
// patient's row whole in the program's font.

#include "TNavigationForm.h"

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
    // The study trees are measured once they are laid out on the screen.
    int32_t growth = 0;
    for (const TElTree* tree : {ElTree1, ElTree4})
        if (tree != nullptr && tree->isVisible())
            growth = std::max(growth, treeWidthForCaptions(*tree) - tree->width());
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
