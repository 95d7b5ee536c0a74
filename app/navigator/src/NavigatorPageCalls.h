#pragma once
// What opening an item asks of the navigation window's pages. Built with the
// navigator's media, folder and downloads pages.

// Repaints the navigation window's active page.
void RepaintActivePage();
