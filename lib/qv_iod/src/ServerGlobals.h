#pragma once
// The process-wide objects the server queries and file fetches share. The
// controller form makes them before any connection thread exists; a test that
// needs them without the form makes them with CreateServerGlobals.

#include "IQVCriticalSection.h"
#include "TQVString.h"
#include "WinEvent.h"

#include <deque>
#include <memory>
#include <vector>

class IQVDataset;

// Set after every server result; waits for a result wait on it in steps of
// 100 ms. Auto-reset.
extern std::unique_ptr<WinEvent> ResultEvent;
// Taken by a query before it starts and given back when its results are
// complete, so one query runs at a time. Auto-reset, signalled once at start.
extern std::unique_ptr<WinEvent> QuerySlotEvent;
// Guards the three below.
extern std::unique_ptr<IQVCriticalSection> ServerDataLock;

// The servers' messages, oldest first; each belongs to the list until a
// reader takes it.
extern std::deque<std::unique_ptr<IQVDataset>> ServerMessageList;
// The program versions the server offers, in its order.
extern std::vector<TQVString> ServerVersionList;
// A version list has arrived in this process.
extern bool VersionsReceived;

// Makes those of the three that do not exist yet.
void CreateServerGlobals();
