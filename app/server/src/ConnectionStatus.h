#pragma once
// What the controller form asks of the connection status window
// (TIODConStatus) and the server message windows (TfrmMessage). Built with
// the server connections.

#include "TQVString.h"

#include <cstdint>

class IQVDataset;
class TIODConStatus;
class TfrmMessage;

// The connection status window; null until the start-up sequence makes it.
extern TIODConStatus* frmConnectionStatus;

bool ConnectionStatusVisible();
// TIODConStatus::CheckConnection: starts or restarts the connection check.
void ConnectionStatusCheckConnection();
// Whether a connection check is under way (TIODConStatus::ConnectionCheckBusy;
// also set for good once the program works without the database).
bool ConnectionStatusCheckBusy();
// TIODConStatus::shouldReconnect.
bool ConnectionStatusShouldReconnect();
// Centres the window over the first monitor's frame window and shows it.
void ShowConnectionStatusWindow();
// Appends a line to the window's memo and scrolls it one line down.
void AddConnectionStatusLine(const TQVString& line);

// Makes a server message window (TfrmMessage) and gives it the message
// (TfrmMessage::SetMessage with kind, text and details). When that answers
// true the window is centred over the frame window of `monitor` (from 0; -1:
// not centred), shown and brought to the front; otherwise it is destroyed.
// Returns the answer.
bool ShowServerMessage(int32_t monitor, int32_t kind, const TQVString& text, const TQVString& details);

// A message the server sent, in a server message window over the frame window
// of `monitor` (from 0) as above, unless the window declines it
// (TfrmMessage::SetServerMessage). Returns whether it is shown. The caller
// asks ShouldShowServerMessage first.
bool ShowServerMessageWindow(int32_t monitor, IQVDataset* message);

// A program notice in a message window of its own: kind, caption, text and
// details set as given (no suppressed texts, no merging with an open
// window), centred on the frame window of `monitor` (a monitor without a
// frame only shows it), shown and brought to the front. The window frees
// itself once closed.
TfrmMessage* ShowProgramMessage(int32_t monitor, int32_t kind, const TQVString& caption, const TQVString& text,
                                const TQVString& details);
