#pragma once
// A menu band after new server settings. Built with the viewer shell.

class TNEWTOPFORM_R;

// Rebuilds the band's buttons (TNEWTOPFORM_R::BuildMenuBand) without making
// the user lose their place: the section that was open is opened again
// (TNEWTOPFORM_R::MainMenuImageClick). Users who start on their favourites
// ([Buttons] SectionFavoritesEnabled and SectionFavoritesStartup) get the
// favourites section, the band's second, instead, unless they have no
// favourite yet. Nothing for a null band.
void RefreshMenuBandSections(TNEWTOPFORM_R* band);

// The favourites section of the band (its second) selected when [Buttons]
// SectionFavoritesEnabled and SectionFavoritesStartup are on and the
// favourites tree holds at least one entry; nothing for a null band.
void OpenFavouritesSection(TNEWTOPFORM_R* band);
