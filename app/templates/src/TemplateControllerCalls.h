#pragma once
// What the server settings queries and the text-overlay editor ask of the
// controller form and the windows above them. The program sets the calls at
// its start; unset, each does nothing (no table: null).

#include "TQVString.h"

#include <functional>

class IQVDataset;
struct OverlayLayoutTable;

struct TemplateControllerCalls
{
    // One remote DICOM node row of the server into the send and export
    // windows' node lists; the caller keeps the row.
    std::function<void(IQVDataset* row)> AddRemoteDicomNode;
    // The controller form's text-overlay layout table; null without the form.
    std::function<OverlayLayoutTable*()> OverlayLayouts;
    // The file the text-overlay layouts are read from and saved to.
    std::function<TQVString()> OverlayIniPath;
    // Refills the table from a file (empty: OverlayIniPath()).
    std::function<void(const TQVString& path)> ReadOverlayLayouts;
};

// GUI thread only.
extern TemplateControllerCalls TemplateCalls;
