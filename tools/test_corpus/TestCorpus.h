#pragma once
// The corpus of DICOM files from elsewhere that the imaging and transfer tests
// read: made by make-test-corpus from python3-pydicom's files and a demo study
// slice, once per build folder (again when the script changes), under a lock
// so that test programs and their shards running side by side wait for one
// maker.

#include <string>
#include <vector>

namespace testcorpus {

struct CorpusFile {
    std::string Name;       // "ct16-jpegls.dcm"
    std::string Path;       // the file
    std::string Reference;  // the same file, or its decompressed copy where DCMTK cannot decode it
};

// The corpus's files in the manifest's order; empty with the reason in
// `error` when it cannot be made.
std::vector<CorpusFile> Files(std::string& error);

} // namespace testcorpus
