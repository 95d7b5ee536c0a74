#pragma once
// The update check. Built with it.

// The web route: fetches the update server's manifest, compares it with the
// one installed beside the program and downloads every file that differs
// into the update folder.
void CheckForUpdate();
