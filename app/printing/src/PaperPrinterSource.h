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

// Asks the print system for its printers once on a worker thread; the first
// Names() of a system source takes that answer (waiting for it when needed)
// instead of asking again. Called once the start no longer ends early, so the
// answer is always taken (by the print window's start).
void ListSystemPrintersAhead();
