#pragma once
// The Linux forms of the settings whose built-in values name Windows places
// or programs: the download folder, the export folders and the external DICOM
// tools of [Dicom] in RAZUzoruv.ini (DCMTK's tools in place of the Windows
// executables).

#include "TQVString.h"

// TEMP + "/Zuvor": the download folder of the web portal (BaseDir).
TQVString DefaultBaseDir();
// The user's home folder with a trailing "/": the folder of region exports
// (SCExportPath).
TQVString DefaultSCExportPath();
// TEMP: the folder of the HL7 files of reported studies (ReportedHL7ExportPath).
TQVString DefaultReportedHL7ExportPath();

// The built-in value of a key of [Dicom] ("StoreTool", "StoreParams", ...);
// empty for any other key.
TQVString DefaultDicomToolSetting(const TQVString& key);

// The value of a [Dicom] key as the program uses it: a value that names a
// Windows executable (it ends in ".exe", in any case) cannot run here and is
// replaced by the built-in value of the key, with a WARN line; any other
// value is kept as written.
TQVString LinuxDicomToolSetting(const TQVString& key, const TQVString& value);
