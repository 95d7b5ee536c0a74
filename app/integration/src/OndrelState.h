#pragma once
// What the cloud upload window keeps between sessions: the current address
// and its PUK and the hide flag in zuvor.ini, and per address the files
// already uploaded in ondrel.ini (both in the configuration folder). Also the
// window's link texts, the opening of the service's links and the activation
// document of a new account.
//
// ondrel.ini is written by the upload thread (MarkOndrelUploaded) while the
// GUI thread reads it; one lock serialises every read and write of it, and
// each write has reached the file when the lock is released.

#include "TQVString.h"

#include <QDateTime>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The current address and its PUK (GUI thread).
extern TQVString OndrelCurrentEmail;
extern TQVString OndrelCurrentPuk;

// Current address from [Ondrel] OndrelEmail and, when there is one, its PUK
// from [PUK]; both empty when missing.
void LoadOndrelAccount();
// Writes the hide flag to [Ondrel] Hide and sets OndrelHide.
void SaveOndrelHide(bool hide);

// True when ondrel.ini marks the file uploaded for the address.
bool IsOndrelUploaded(const TQVString& file, const TQVString& email);
// Erases the address's section of ondrel.ini.
void ClearOndrelUploadState(const TQVString& email);

// The shown text of the service's link: up to and including ".de" when the
// address's host ends there, else the whole address.
TQVString UrlUpToDomain(const TQVString& url);

// Opens an http or https address with the desktop's opener; any other
// address is not opened (WARN line). True when the opener was started.
bool OpenOndrelLink(const TQVString& url);
// Starts the opener (its argument vector); tests replace it.
extern std::function<int64_t(const std::vector<std::string>& argv)> OndrelOpenCall;

// "Ondrel_" + the address + ".pdf", every character other than letters,
// digits, "@", ".", "_", "+" and "-" replaced by "_".
TQVString OndrelDocumentName(const TQVString& email);
// Writes the one-page activation document of a new account into the folder:
// the address, the PUK and the time "dd.mm.yyyy hh:nn:00". The file is
// created 0600 and exclusively; a taken name gets the next number
// ("Ondrel_x.pdf", "Ondrel_x-2.pdf", ...). Returns its path, empty on failure
// (ERROR line).
TQVString WriteOndrelDocument(const TQVString& folder, const TQVString& email, const TQVString& puk,
                              const QDateTime& when);
