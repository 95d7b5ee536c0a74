// The tool catalogue of the side bar: seven trees of tools grouped like the
// menu band's sections, with the user buttons of each section at the end.

#include "TNavigationForm.h"

#include "ControllerGlobals.h"
#include "KVSideBar.h"
#include "MouseToolTable.h"
#include "QVIconImporter.h"
#include "QVLanguage.h"
#include "TElTree.h"
#include "TImageList.h"
#include "ToolTreeCalls.h"

#include <utility>
#include <vector>

namespace {

// The catalogue was filled in this process.
bool ToolTreesFilled = false;

using Entries = std::vector<std::pair<int32_t, int32_t>>; // text number, tool id

// The entry of a mouse tool: the tool's text and band command.
std::pair<int32_t, int32_t> toolEntry(MouseTool tool)
{
    return {ToolHintText(tool), ToolBandCommand(tool)};
}

// One group of the catalogue. Tree and section numbers need not match, so a row carries both: tree
// 2 goes with menu band section 3, tree 4 with section 5.
struct CatalogueTree
{
    // Index into the bar's FTrees; 0 is the favourites tree and does not occur here.
    int32_t tree;
    int32_t section;
    Entries entries;
};

// In the order the trees are filled (tree 5 before tree 4).
const std::vector<CatalogueTree>& ToolCatalogueTrees()
{
    using T = MouseTool;
    // clang-format off
    static const std::vector<CatalogueTree> trees{
        {1, 1, {{550, 250}, {551, 530}, {552, 490}, {553, 390}, {554, 480}, {555, 620}, {556, 310}, {559, 700},
                {560, 710}, {561, 880}, {562, 720}, {85, 1280}, toolEntry(T::Window), toolEntry(T::Scroll),
                toolEntry(T::DragDrop), {1030, 1490}}},
        {2, 3, {toolEntry(T::Pointer), {565, 500}, {970, 1440}, {566, 280}, {567, 380}, {568, 370}, {569, 430},
                {611, 340}}},
        {3, 4, {toolEntry(T::Pointer), toolEntry(T::Line), toolEntry(T::Ellipse), toolEntry(T::Rectangle),
                toolEntry(T::Distance), toolEntry(T::Density), {619, 610}, toolEntry(T::Area), toolEntry(T::Text),
                toolEntry(T::Arrow), toolEntry(T::Angle), {193, 140}, toolEntry(T::DeleteAnnotation),
                toolEntry(T::ExportRegion)}},
        {5, 6, {{586, 1070}, {940, 1330}, {941, 1340}, {942, 1350}, {943, 1360}, {587, 990}, {588, 1000}, {589, 1010},
                {1110, 1500}, {1111, 1510}, {590, 1030}, {591, 1040}, {592, 1080}, {593, 1020}}},
        {4, 5, {{574, 320}, {575, 470}, {576, 410}, {577, 460}, {578, 520}, {579, 220}, {580, 300}, {581, 900},
                toolEntry(T::Cursor3D), {583, 950}, {39, 960}, {625, 1200}, {584, 1060}, {585, 1050}, {557, 510},
                {558, 420}}},
        {6, 7, {toolEntry(T::Pointer), toolEntry(T::Magnifier), {595, 560}, {596, 550}, toolEntry(T::ZoomIn),
                toolEntry(T::ZoomOut), toolEntry(T::ZoomDrag), toolEntry(T::Pan)}},
        {7, 8, {{601, 970}, {602, 980}, {603, 1090}, {604, 1100}, {945, 1370}, {946, 1380}, {971, 1450}, {972, 1460},
                {973, 1470}, {974, 1480}, toolEntry(T::Cursor3D), {610, 810}}},
    };
    // clang-format on
    return trees;
}

} // namespace

// Clears as well as fills: without the clear, trees already filled would be left as they are.
void RefillNavigationToolTrees()
{
    if (NavigationForm != nullptr)
        NavigationForm->FillToolTrees(nullptr, true);
}

TElTree* TNavigationForm::FavouritesTree() const
{
    return SideBar != nullptr ? SideBar->FTrees[0] : nullptr;
}

// Adds the fixed entries of each group, then the user buttons of its menu band section. A null
// widget means the form's own side bar.
void TNavigationForm::FillToolTrees(QWidget* sideBarWidget, bool clear)
{
    // A widget of another type gives null here and ends the call; the form's own bar is not used
    // instead.
    auto* bar = sideBarWidget != nullptr ? dynamic_cast<KVSideBar*>(sideBarWidget) : SideBar;
    if (bar == nullptr)
        return;
    // Dropping the flag lets the fill below run again. The loop starts at 1, so the favourites in
    // tree 0 survive a refill.
    if (clear) {
        ToolTreesFilled = false;
        for (int32_t k = 1; k < KVSideBar::SectionCount; ++k)
            bar->FTrees[k]->Items().Clear();
    }
    // The flag is shared by the whole process, so a repeated call without clear adds no second set
    // of rows.
    if (ToolTreesFilled)
        return;
    TNEWTOPFORM_R* band = MenuBands[0];
    const NavigatorMenuBandCalls& bands = NavigationCalls.Bands;
    for (const CatalogueTree& group : ToolCatalogueTrees()) {
        TElTree* tree = bar->FTrees[group.tree];
        for (const auto& [text, tool] : group.entries)
            AddToolItem(tree, tool, CaptionAsShown(GetUiText(text)));
        // Without a band or its calls a tree gets just its fixed entries. The flag is still set at
        // the end, so user buttons that become available later need a call with clear.
        if (band == nullptr || !bands.CountUserButtons || !bands.GetUserButton)
            continue;
        const int32_t count = bands.CountUserButtons(band, group.section);
        for (int32_t i = 1; i <= count; ++i) {
            int32_t internal = -1;
            int32_t n = 0;
            TQVString name;
            // A failed read ends this section's buttons; the following groups are still filled.
            if (!bands.GetUserButton(band, group.section, i, internal, name, n))
                break;
            // A button with n = 3 and internal -1 gets id 8003; one with internal 530 gets 530,
            // the id of a fixed entry.
            AddToolItem(tree, internal == -1 ? 8000 + n : internal, name);
        }
    }
    ToolTreesFilled = true;
    // A name too long for one line beside its icon shows on two.
    bar->FitRowsToCaptions();
}

TElTreeItem* TNavigationForm::AddToolItem(TElTree* tree, int32_t tool, const TQVString& caption)
{
    if (tree == nullptr)
        return nullptr;
    TElTreeItem* item = tree->Items().AddChild(nullptr, caption);
    item->Tag = tool;
    item->ImageIndex = AddToolIcon(tool);
    // The tool's name also over its row, as over its menu band button.
    item->SetHint(caption);
    return item;
}

// Returns the index of the new image in SideBarIconList, or -1 when no picture could be loaded;
// AddToolItem keeps the row either way.
int32_t TNavigationForm::AddToolIcon(int32_t tool)
{
    const int32_t width = SideBarIconList->Width();
    const int32_t height = SideBarIconList->Height();
    std::unique_ptr<QImage> picture;
    int32_t icon = tool;
    // Ids above 8000 ask the menu band for the button's own picture first. If 8003 yields none,
    // glyph 8000 is loaded in its place.
    if (tool > 8000) {
        if (TNEWTOPFORM_R* band = MenuBands[0]; band != nullptr && NavigationCalls.Bands.LoadButtonIcon)
            picture = NavigationCalls.Bands.LoadButtonIcon(band, tool, width);
        if (picture == nullptr || picture->isNull())
            icon = 8000;
    }
    if (picture == nullptr || picture->isNull()) {
        picture = IconImporter ? IconImporter->LoadGlyph(icon, height, width, true)
                               : QVIconImporter().LoadGlyph(icon, height, width, true);
    }
    if (picture == nullptr || picture->isNull())
        return -1;
    // The top left pixel's colour is taken as the mask, so areas of that colour become
    // transparent.
    return SideBarIconList->AddMasked(*picture, picture->pixelColor(0, 0));
}
