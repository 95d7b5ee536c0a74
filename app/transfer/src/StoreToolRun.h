#pragma once
// One file stored on a DICOM node by the store tool, run on the GUI thread
// with the GUI's messages processed between the reads of its output. The
// secondary capture and the reconstruction export send their files this way,
// each file in a run of its own.

#include "TQVString.h"

#include <cstdint>

// Runs StoreTool with StoreParams, host, port, "-aet" calling, "-aec" called
// and the file, and hands back everything the tool wrote followed by the exit
// line (ToolExitLine; exit code 0 with " failed" in the output counts as 9),
// or "\r\n" and the reason when the tool could not be started. The file is
// deleted afterwards whatever the result. 0 on success, else -1.
int32_t RunStoreToolOnFile(const TQVString& host, int32_t port, const TQVString& calledAETitle,
                           const TQVString& callingAETitle, const TQVString& file, TQVString& output);
