#pragma once
// Call files of the web portal: lines of key, colon and value naming a study,
// a worklist or a user, read anew on every call (Windows-1252 or UTF-8, at
// most 1 MiB); and the two name tests the hub makes on downloaded files. The
// controller form's members of the same meaning forward to these.

#include "TQVString.h"

namespace callfile {

// The value after "studyid:", "accessionnumber:", "listid:", "listname:",
// "userid:" or "username:" on the first line that begins with it (the key's
// letters compared without regard to case); empty when none does or the file
// cannot be read.
TQVString StudyId(const TQVString& callFile);
TQVString AccessionNumber(const TQVString& callFile);
TQVString ListId(const TQVString& callFile);
TQVString ListName(const TQVString& callFile);
TQVString UserId(const TQVString& callFile);
TQVString UserName(const TQVString& callFile);

// Whether the file's name (without folder and last extension) begins with
// "Offline_": a study index rather than a call file.
bool IsOffline(const TQVString& callFileName);

// The portal's base address: the text before "\zuvor" or "/zuvor", else
// before "\pralune" or "/pralune"; empty when it holds neither.
TQVString PortalBaseAddress(const TQVString& call);

} // namespace callfile
