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

// Takes over the definition dataset of one DICOM printer (a server row or a
// section of the local printer file) into DicomPrinterList, its page sizes
// made multiples of 4 (600 for less than 4), and lists "DP: " + its name in
// the print window; one equal in number and name to a kept one replaces it.
void AddDicomPrinterRow(std::unique_ptr<IQVDataset> dataset);
