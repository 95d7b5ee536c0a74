#pragma once
// The rows of a Catalogue.xml text: Patient elements (FamilyName,
// GivenName, BirthDate, PatID, Sex) holding Study elements (Modality)
// holding Series elements (SeriesNr, Files: file entries separated by ";",
// each a file name optionally followed by "(" and further text). The text
// comes without an XML declaration in ISO-8859-1.

#include "ScanListRows.h"
#include "TQVString.h"

#include <functional>
#include <string_view>

// Parses the catalogue and hands one row per file entry, in document order,
// to `row` (column 9 left empty). Column 1 is the study's date as
// "DD.MM.YYYY" (ten blanks without one), "§" and a study key made from the
// folder, the patient, the study's place and its date and time: the
// catalogue names no study UID, and without a key the studies of one
// patient would fall together with their equal series numbers. A walk ends at the first Patient without
// FamilyName, Study without Modality or Series without SeriesNr, and when
// `stopped` answers true before a patient, study or series. The file path is
// folder + "/Archive/" + the entry's name, resolved without regard to case.
// A text that does not parse, or whose elements nest far deeper than a
// catalogue's (a damaged one), gives no rows (logged). The text is read as a
// stream, in time and memory in proportion to its length, each text but a
// file list cut as it comes (CatalogueTextBound), long before a name of
// megabytes is whole; meanwhile (when
// set) runs now and then while it is read, and `stopped` answering true then
// ends the read without rows.
void ReadCatalogueRows(std::string_view bytes, const TQVString& folder, const std::function<bool()>& stopped,
                       const std::function<void(const TQVString& caption, ScanRowColumns& columns)>& row,
                       const std::function<void()>& meanwhile = {});
