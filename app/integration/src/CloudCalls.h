#pragma once
// What the start-up asks of the cloud upload and the HTTP server of the
// external calls. Built with them.

#include <cstdint>

// The cloud library is up to date and loaded; false at start and when the
// cloud settings file cannot be fetched.
extern bool CloudReady;

// Reads the cloud settings file OndrelCfg.ini of the configuration folder
// into OndrelSettings (OndrelSettings.h).
void ReadOndrelSettings();
// Makes the cloud thread object, which updates and loads the cloud library.
void GetOndrelApi();

// Opens the cloud upload window; userRequest: the user asked for it (a click
// on a side panel's cloud header). The second flag is passed on unchanged.
void ShowOndrelWelcome(bool userRequest, bool second);

// Starts the HTTP server of the external calls on the port, once; true when
// it runs.
bool StartHttpServer(int32_t port);
