/*
 * Registers the maker that builds WebEngine views for browser controls.
 */
#include "WebEngineBrowserView.h"

#include "TCppWebBrowser.h"

void InstallWebEngineBrowser()
{
    SetWebBrowserViewMaker([](TCppWebBrowser& control) { return MakeWebEngineBrowserView(control); });
}
