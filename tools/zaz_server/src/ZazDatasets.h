#pragma once
// Datasets on the wire: the stream form (explicit VR little endian, sequences
// and items of undefined length, no meta header). Texts of a dataset without
// Specific Character Set are Windows-1252 on the wire; the server's own
// values are given in UTF-8 and converted when they are put in.

#include <memory>
#include <string>
#include <string_view>

class DcmDataset;

namespace zaz {

// Loads the program's private dictionary (the VRs of the (9913,xxxx) elements)
// into DCMTK's global dictionary. Returns false when the file cannot be read.
bool LoadPrivateDictionary(const std::string& fileName);

// The dataset in stream form.
std::string EncodeDataset(DcmDataset& dataset);
// Reads a dataset from its stream form; null when the bytes are no dataset.
std::unique_ptr<DcmDataset> DecodeDataset(std::string_view bytes, std::string* problem = nullptr);
// A readable dump of the dataset in UTF-8 (for the journal).
std::string DumpDataset(DcmDataset& dataset);

// A query marker: only (9913,1030) with "IOD_START" or "IOD_STOP".
std::string EncodeMarker(const char* text);
// A server message: (9913,1067) kind, (9913,1068) text, (9913,1069) details and
// (0020,000D) the study instance UID; texts in UTF-8.
std::string EncodeServerMessage(int kind, const std::string& uid, const std::string& text, const std::string& details);
// The dataset of a DICOM file (with or without meta header) in stream form;
// empty with `problem` set when the file does not load.
std::string EncodeDatasetFile(const std::string& fileName, std::string& problem);

} // namespace zaz
