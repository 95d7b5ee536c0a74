/*
 * Builds the side bar and fills two lists from ini files in the configuration folder. The
 * favourites go straight into the form's tree, while each printer becomes a dataset handed on
 * through NavigationCalls. Both readers take the sections in the order ReadSections gives them.
 * The favourites reader refits the side bar's rows at its end, if the form already has its
 * SideBar.
 */
#include "NavigationPending.h"

#include "IQVDataset.h"
#include "KVSideBar.h"
#include "QVDicomDataElement.h"
#include "QVDicomDataset.h"
#include "QVEnvironment.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TElTree.h"
#include "TIniFile.h"
#include "TImageList.h"
#include "TNavigationForm.h"
#include "TVistaOptik.h"

#include <QBoxLayout>

#include <array>

KVSideBar* CreateNavigationSideBar(TNavigationForm* form, TVistaOptik* skin, int32_t width)
{
    auto* bar = new KVSideBar(form, skin);
    bar->setFixedWidth(width);
    // A form without a box layout keeps the bar as a plain child, placed by no layout.
    if (auto* row = dynamic_cast<QBoxLayout*>(form->layout()))
        row->addWidget(bar);
    bar->show();
    // The bar takes its height beside the pages now, so that its sections
    // and the skin's cut-outs below get their real sizes.
    form->AlignControls();
    bar->ToggleCollapsed(nullptr);
    // Both widths are in place before the HideSideBar toggle below.
    bar->FExpandedWidth = width;
    bar->FCollapsedWidth = 60;
    if (HideSideBar)
        bar->ToggleCollapsed(bar);
    if (skin != nullptr)
        skin->ThemePanel(bar);

    for (TElTree* tree : bar->FTrees) {
        if (skin != nullptr)
            skin->ThemeTree(tree, false);
        tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        tree->setRootIsDecorated(false);
        tree->setHeaderHidden(true);
        // A borrowed pointer: the form's icon list must outlive its use by these trees.
        tree->Images = form->SideBarIconList.get();
        tree->DragAllowed = true;
        tree->setSelectionMode(QAbstractItemView::SingleSelection);
        tree->setMouseTracking(false);
    }
    bar->ThemeCurrentTree();
    return bar;
}

void ReadLocalFavourites(TNavigationForm& form)
{
    TElTree* favourites = form.FavouritesTree();
    if (favourites == nullptr)
        return;
    const TIniFile ini(GetConfigDir() + "vwFavoriten.ini");
    for (const TQVString& section : ini.ReadSections()) {
        const int32_t tool = ini.ReadInteger(section, "ToolID", 0);
        const int32_t index = ini.ReadInteger(section, "ToolIndex", 0);
        // Counted before the new row is added, so it is also the last position that row can take.
        const int32_t before = favourites->Items().RootCount();
        TElTreeItem* item = favourites->Items().AddChild(nullptr, section);
        // Shows the index as the file has it, even when the row ends up elsewhere.
        item->SetColumnText(0, std::to_string(index));
        // An index past the end is cut back to the end. Sections with indexes 2, 0 and 1 go in at
        // 0, 0 and 1, and so end up in the order 0, 1, 2.
        int32_t position = index > before ? before : index;
        if (index < 0) {
            // Outside the file's format: kept, at the end.
            QV_LOG(QV_LOG_WARN, "vwFavoriten.ini [" << section << "] ToolIndex " << index << " is negative; put last");
            position = before;
        }
        item->MoveToIns(nullptr, position);
        item->Tag = tool;
        item->ImageIndex = form.AddToolIcon(tool);
    }
    // Done once after the loop, when all captions are known.
    if (form.SideBar != nullptr)
        form.SideBar->FitRowsToCaptions();
}

namespace {

// Ties an element of group 9913 to its key in the ini file and to the value used when the key is
// absent.
struct PrinterKey
{
    uint16_t element;
    const char* key;
    const char* fallback;
};

// (9913,1001) is the section's position and (9913,100F) stays empty.
constexpr std::array<PrinterKey, 28> PrinterKeys{{
    {0x1002, "Description", "_"},       {0x1003, "LocalAET", "DEVODIR"},  {0x1004, "RemoteAET", "XYZ"},
    {0x1005, "IP", ""},                 {0x1006, "Port", ""},             {0x1007, "Priority", ""},
    {0x1008, "SessionLabel", ""},       {0x1009, "Configuration", ""},    {0x100A, "ComposeSheet", ""},
    {0x100B, "BFSPRINTSUPPORT", ""},    {0x100C, "UseTrueType", ""},      {0x100D, "MediumType", ""},
    {0x100E, "FilmDestination", ""},    {0x1010, "FilmSizeID", ""},       {0x1011, "AnnotationType", ""},
    {0x1012, "MagnificationType", ""},  {0x1013, "SmoothingType", ""},    {0x1014, "BorderDensity", ""},
    {0x1015, "EmptyImageBorder", ""},   {0x1016, "MinDensity", ""},       {0x1017, "MaxDensity", ""},
    {0x1018, "Polarity", ""},           {0x1019, "LUT", ""},              {0x101A, "PortraitWidth", ""},
    {0x101B, "PortraitHeight", ""},     {0x101C, "LandscapeWidth", ""},   {0x101D, "LandscapeHeight", ""},
    {0x101E, "Remark", ""},
}};

// Exceptions pass through to ReadLocalDicomPrinters, which gives up that one printer.
void PutPrinterValue(IQVDataset& dataset, uint16_t element, const TQVString& value)
{
    const QVDicomDataElement created(QVTagAddress(0x9913, element, 0), value);
    dataset.insertElement(&created);
}

} // namespace

void ReadLocalDicomPrinters()
{
    const TIniFile ini(GetConfigDir() + "vwDcomPrint.ini");
    int32_t position = 0;
    for (const TQVString& section : ini.ReadSections()) {
        // Each section gets a dataset of its own, whose ownership moves to the receiver. When no
        // receiver is set, it is freed at the end of the pass.
        auto dataset = std::make_unique<QVDicomDataset>();
        try {
            PutPrinterValue(*dataset, 0x1001, std::to_string(position));
            for (const PrinterKey& key : PrinterKeys)
                PutPrinterValue(*dataset, key.element, ini.ReadString(section, key.key, key.fallback));
            PutPrinterValue(*dataset, 0x100F, "");
        } catch (const std::exception& e) {
            // A value the element cannot take: the printer is left out.
            QV_LOG(QV_LOG_ERROR, "vwDcomPrint.ini [" << section << "] not read: " << e.what());
            // A printer left out still uses up its position, so the numbers follow the file's
            // sections: if the second of three fails, the others keep 0 and 2.
            ++position;
            continue;
        }
        if (NavigationCalls.AddDicomPrinterRow)
            NavigationCalls.AddDicomPrinterRow(std::move(dataset));
        ++position;
    }
}
