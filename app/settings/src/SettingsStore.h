#pragma once
// What the stores of the user's shortcuts and window presets share: the
// "DEFAULT" server's control connection for their statements, and the
// message when a save cannot reach it. GUI thread only.

#include "TQVString.h"

class QVControlConnection;

// The "DEFAULT" server's control connection when the server has both its
// connections, else null.
QVControlConnection* SettingsStatementConnection();

// "Die Einstellungen konnten nicht auf dem Server gespeichert werden: keine
// Verbindung." in a message box.
void ShowSettingsNotStored();
// Any other failure to store, with the reason, in a message box.
void ShowSettingsMessage(const TQVString& text);
