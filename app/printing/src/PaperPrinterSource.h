#pragma once
// Where the print window learns the names of the paper printers: the print
// system's queues (CUPS when a CUPS server answers). Tests put a source of
// their own in its place.

#include "TQVString.h"

#include <memory>
#include <vector>

class PaperPrinterSource
{
public:
    virtual ~PaperPrinterSource() = default;
    // The printers' names in the print system's order; asked again for each
    // check, so a printer removed meanwhile is no longer among them.
    virtual std::vector<TQVString> Names() = 0;
};

// The print system's printers (QPrinterInfo).
std::unique_ptr<PaperPrinterSource> MakeSystemPrinterSource();

// Maps Qt's print support plugins and the libraries they need on a worker
// thread, once, so that the print window's first look at the printers (made
// on the GUI thread as before) does not load them itself.
void LoadPrintSupportAhead();
