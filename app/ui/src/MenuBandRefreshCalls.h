#pragma once
// A menu band after new server settings. Built with the viewer shell.

class TNEWTOPFORM_R;

// Rebuilds the band's buttons (TNEWTOPFORM_R::BuildMenuBand) and selects
// again the section that was selected on it (TNEWTOPFORM_R::MainMenuImageClick);
// then selects the favourites section (the band's second) instead when
// [Buttons] SectionFavoritesEnabled is on, SectionFavoritesStartup is set and
// the favourites tree of the navigator's side bar holds at least one entry.
// Nothing for a null band.
void RefreshMenuBandSections(TNEWTOPFORM_R* band);

// The favourites section of the band (its second) selected when [Buttons]
// SectionFavoritesEnabled and SectionFavoritesStartup are on and the
// favourites tree holds at least one entry; nothing for a null band.
void OpenFavouritesSection(TNEWTOPFORM_R* band);
