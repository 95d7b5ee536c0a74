#pragma once
// The process-wide values that the start screen and the start-up sequence
// set, and the command line's results. All of them are written on the GUI
// thread during the start; the rest of the program reads them afterwards.

#include "TQVString.h"

#include <cstdint>

// ---- start screen ---------------------------------------------------------

// The program file's version text ("0.1.0.0"), empty when it cannot be read.
extern TQVString FileVersion;
// Its first three parts for display ("0.1.0").
extern TQVString VersionText;
// Memory outside the address space may be used (the image store then uses it
// when MemoryExtension is on as well).
extern bool LockMemoryEnabled;
// "vs.ini" names no product: the default branding is shown.
extern bool DefaultBranding;
// The cloud download server: its base address and two credentials, and the
// folder on it (KV_ONDREL_DIR, else "KV"). A plain build has no cloud address,
// so the address and the credentials are empty.
extern TQVString CloudBaseAddress;
extern TQVString CloudUser;
extern TQVString CloudPassword;
extern TQVString CloudFolderName;

// ---- start-up sequence ----------------------------------------------------

// False while the start-up posts the downloaded folders, true afterwards.
extern bool DownloadFoldersLoaded;
// A navigation tree item is being opened; keeps a second open from starting.
extern bool ItemOpening;
// The configured name of this workstation (REREV Name, "NoName").
extern TQVString WorkstationName;
// The socket buffers of the ZAZ connections (NETWORK configuration).
extern int32_t DataSendBuffer;
extern int32_t DataReceiveBuffer;
extern int32_t DataSoftwareBuffer;
extern int32_t CtrlSendBuffer;
extern int32_t CtrlReceiveBuffer;
extern int32_t CtrlSoftwareBuffer;
extern bool KeepAlive;

// ---- command line -----------------------------------------------------------

// The folder imported at the end of the start; "Bad" marks a PATH switch that
// named no existing folder.
extern TQVString ImportFolder;
// The first parameter was a "zuvor:" call address.
extern bool UrlCall;
// The call address carried the command "text": ImportFolder is opened as a
// call address instead of being imported.
extern bool TextCall;

// The folder ARCHIVE at the root of the file system that holds the program
// file (its mount point + "/ARCHIVE"), worked out on each call.
TQVString DefaultArchiveFolder();
// The same for a given file.
TQVString DefaultArchiveFolderOf(const TQVString& programFile);
