/*
 * Fetches the server anew on each call, and sends both kinds of failure message through one
 * function that logs before it shows.
 */
#include "SettingsStore.h"

#include "QVIODServer.h"
#include "QVLog.h"
#include "TApplication.h"

QVControlConnection* SettingsStatementConnection()
{
    QVIODServer* server = GetIODServer("DEFAULT", "");
    if (server == nullptr || !server->controlConnection || !server->dataConnection)
        return nullptr;
    // The caller only borrows the pointer.
    return server->controlConnection.get();
}

void ShowSettingsMessage(const TQVString& text)
{
    QV_LOG(QV_LOG_ERROR, text);
    // Without an Application the text still reaches the log.
    if (Application != nullptr)
        Application->MessageBox(text, "Einstellungen", MB_OK);
}

void ShowSettingsNotStored()
{
    ShowSettingsMessage("Die Einstellungen konnten nicht auf dem Server gespeichert werden: keine Verbindung.");
}
