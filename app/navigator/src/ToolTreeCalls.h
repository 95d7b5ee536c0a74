#pragma once
// The tool trees of the navigation window. Built with the navigator.

// When the navigation window exists: TNavigationForm::FillToolTrees on its
// own side bar, so that the trees show the buttons of the current menu band
// sections.
void RefillNavigationToolTrees();
