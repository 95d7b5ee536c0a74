#pragma once
// The engine of the web browser control: Qt WebEngine's view with a page
// and a profile of its own (in memory only). Its own library, linked only by
// what shows pages (the program, the screen tests): WebEngine's libraries set
// up state of their own as they are loaded.

// Makes every control's engine a WebEngine view from now on (the program's
// start, before any page is shown).
void InstallWebEngineBrowser();
