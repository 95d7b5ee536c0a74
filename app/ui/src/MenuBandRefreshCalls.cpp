/*
 * Rebuilds a menu band and then selects a section again; the favourites check runs last, so its
 * choice wins.
 */
#include "MenuBandRefreshCalls.h"

#include "SettingsGlobals.h"
#include "TImage.h"
#include "TNEWTOPFORM_R.h"

void RefreshMenuBandSections(TNEWTOPFORM_R* band)
{
    if (band == nullptr)
        return;
    band->BuildMenuBand();
    band->MainMenuImageClick(band->LastClickedTab);
    OpenFavouritesSection(band);
}

void OpenFavouritesSection(TNEWTOPFORM_R* band)
{
    if (band == nullptr || !SectionFavoritesEnabled || !SectionFavoritesStartup || !band->Calls.Favourites)
        return;
    // An empty tree keeps the section already open.
    if (!band->Calls.Favourites().empty())
        band->MainMenuImageClick(band->SectionTabs[1]);
}
