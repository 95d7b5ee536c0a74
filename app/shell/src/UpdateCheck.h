#pragma once
// The update check: the web route that fetches a newer
// release from the update server into the update folder, and the start of the
// site's updater.

#include "ReleaseManifest.h"
#include "TQVString.h"

#include <cstdint>

// The web route: fetches the update server's manifest, compares it with the
// one installed beside the program, downloads every file that differs, moves
// them into the update folder and starts the updater. Runs once during the
// start in web-portal use.
void CheckForUpdate();

// The folder of the devodir this source tree built (with its trailing "/"):
// a program run from there is a developer's, which no updater replaces.
TQVString DevelopersBuildFolder();

// The caption of the update check's messages.
inline constexpr const char* UpdateCaption = "Devodir Update";

// An entry's address below the update server's base: "\" turned into "/",
// no step for an empty SUBDIR.
TQVString UpdateEntryAddress(const TQVString& server, const TQVString& entry);

// A message box of the update check (caption UpdateCaption); the button
// pressed, IDNO without an application.
int UpdateMessage(const TQVString& text, uint32_t flags);
// Tells of a newer release or asks about it: with ForceUpdate the
// information box, whose OK goes on; otherwise (or when that box is not
// confirmed) the question, whose Yes goes on. True to go on.
bool ConfirmUpdate();
// "Es können nicht alle Updatedateien vom Server runtergeladen werden." with
// the error icon.
void ShowUpdateFailure();
