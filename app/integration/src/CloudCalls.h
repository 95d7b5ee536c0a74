#pragma once
// What the start-up asks of the cloud upload. Built with it.

#include "TQVString.h"

#include <cstdint>

class OndrelApi;

// The cloud library is up to date and loaded; false at start and when the
// cloud settings file cannot be fetched.
extern bool CloudReady;

// Reads the cloud settings file OndrelCfg.ini of the configuration folder
// into OndrelSettings (OndrelSettings.h).
void ReadOndrelSettings();
// The one cloud thread object (OndrelApi.h), made on the first call, which
// updates and loads the cloud library and sets CloudReady; never freed.
OndrelApi* GetOndrelApi();

// The cloud upload window's operations the upload reaches. The last two keep
// the window's state (OndrelState.cpp); MarkOndrelUploaded may run on the
// upload thread.
// The overall percentage of the upload.
void ShowOndrelProgressValue(int32_t percent);
// The upload is done; activated: the account's address has been confirmed.
void ShowOndrelFinished(bool show, bool activated);
// The upload stopped on a failure with this text.
void ShowOndrelError(const TQVString& text);
// Keeps the address and the PUK of a new account set-up.
void SaveOndrelAccount(const TQVString& email, const TQVString& puk);
// The file has been uploaded for the address.
void MarkOndrelUploaded(const TQVString& file, const TQVString& email);

// Opens the cloud upload window; userRequest: the user asked for it (a click
// on a side panel's cloud header). The second flag is passed on unchanged.
void ShowOndrelWelcome(bool userRequest, bool second);
