#pragma once
// Names of the temporary copies of report objects (SR and PDF documents)
// that the report window shows.

#include "TQVString.h"

#include <cstdint>
#include <string>

// The work folder TEMP + "/Devodir" for files that hold patient data, made
// 0700 when missing; empty, with an ERROR line, when what stands there is a
// symbolic link, no folder or a folder of another user.
std::string MakeWorkFolder();

// The running number of the last name handed out (0 at start).
extern int32_t ReportTempFileCounter;

// A name in TEMP + "/Devodir/" (made 0700 when missing; a symbolic link or a
// folder of another user is refused with an ERROR line) of no existing file:
// "SRDataset" + n + "." + extension with the counter raised once, then while
// the name exists. Empty when the folder is refused or the counter reached
// 65535.
TQVString MakeReportTempFileName(const TQVString& extension);

// The next free numbered name in the work folder: folder + "/" + prefix + n +
// extension, n raised from `counter` once and then while the name, or its
// companion prefix + n + `companion` when one is given, exists. With `reserve` the
// name is made then and there as an empty file of mode 0600 (exclusively,
// never through a link), and a name taken at that moment is skipped as well.
// `counter` keeps the number handed out. Empty, with an ERROR line, when the
// folder is refused or no number below 65535 is left.
TQVString NextWorkFileName(int32_t& counter, const TQVString& prefix, const TQVString& extension,
                           const TQVString& companion, bool reserve);
