#pragma once
// The settings files the "DEFAULT" ZAZ server holds for every workstation:
// fetched over its data connection into the configuration folder and put to
// use at once.

#include "TQVString.h"

#include <cstdint>
#include <functional>

struct QVIODServer;

// The calls the fetch makes into other parts of the program; each starts as
// the real operation.
struct SettingsFetchCalls
{
    SettingsFetchCalls();

    // GetIODServer of the server table.
    std::function<QVIODServer*(const TQVString& kind, const TQVString& name)> GetIODServer;
    // Reads RAZUzoruv.ini again (TNEWDATAFORM::ReadClientSettings).
    std::function<void()> ReadClientSettings;
    std::function<void(const TQVString& path)> ReadOverlayLayouts;
    std::function<void(const TQVString& text)> AddConnectionLog;
    // Lets the interface process its pending messages while a file is awaited.
    std::function<void()> ProcessMessages;
    // Rebuilds the menu band of monitor n (from 0) with its sections.
    std::function<void(int32_t monitor)> RefreshMenuBand;
    std::function<void()> RefillToolTrees;
    std::function<void()> QueryOtherServers;
    std::function<void()> LoadTestImages;
};

// TNEWDATAFORM::FetchServerSettings: without a "DEFAULT" server with both
// connection objects nothing happens; without the database only the local
// IODOverlay.ini is read again. Otherwise RAZUzoruv.ini, IODOverlay.ini,
// IODHL7Template.ini and IODReportedHL7Template.ini are fetched in this order;
// each is awaited (processing messages) until it arrives, the server answers
// that it will not come, or StopFlag is set. A file that arrives replaces the
// local copy in one step; a file that does not come leaves the local copy as
// it was. Then the menu bands, the navigator's tool trees, the queries on the
// further servers and the test studies follow.
void FetchServerSettingsFiles(const SettingsFetchCalls& calls);
