#pragma once
// The DICOM film printers known to the program and the lookup of a printer
// by the entry the print window lists for it ("DP: " + its name).

#include "IQVDataset.h"
#include "TQVString.h"

#include <memory>
#include <vector>

// One definition dataset per DICOM printer, in the order the definitions
// arrived; the list owns them until the process ends.
extern std::vector<std::unique_ptr<IQVDataset>> DicomPrinterList;

// The first dataset of the list whose "DP: " + printer name (9913,1002)
// equals the entry exactly (letter case included), or null. The list keeps
// the dataset.
IQVDataset* FindDicomPrinter(const std::vector<std::unique_ptr<IQVDataset>>& list, const TQVString& entry);
// The same over DicomPrinterList.
IQVDataset* FindDicomPrinter(const TQVString& entry);
