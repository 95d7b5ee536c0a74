#pragma once
// The files of a store job that its peer would not get: the store tool
// (dcmsend) sends a file in its own transfer syntax or decompressed where it
// has a decoder, and it has none for JPEG 2000, so a peer that takes no JPEG
// 2000 syntax refuses such a file ("No Acceptable Presentation Contexts").
// Before the tool runs, the job asks the peer which of its files' JPEG 2000
// syntaxes it takes (one association, nothing sent: a peer that takes them
// gets the files as they are) and puts a decoded copy of each other file in
// the list instead: the program's own decode, in Explicit VR Little Endian,
// with the file's UIDs, in a work folder that goes with the job.

#include "StoreFileSyntax.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TImagingEntries;

// The bytes of a whole DICOM file holding the file's image decoded; false
// with `error` when it cannot be decoded.
using StoreFileDecoder =
    std::function<bool(const std::string& path, std::vector<uint8_t>& fileBytes, std::string& error)>;

// The imaging library's decode, as the viewer reads a compressed file
// (P_GetDOImVrLittleEndian); an empty decoder without the entry.
StoreFileDecoder ImagingLibraryDecoder(const TImagingEntries* entries);

// What the job did to its list.
struct StoreListDecoding
{
    // The listed files sent as decoded copies, in list order.
    std::vector<std::string> DecodedFiles;
    // Lines for the job's output: which files go decoded, and why a file
    // goes as it is although the peer may refuse it.
    std::string Output;
};

// Reads the list file (one quoted path a line), asks the peer about the
// files the store tool cannot decode, writes the decoded copies into
// `copyFolder` (made 0700 when the first copy is needed) and rewrites the
// list file with the copies in their files' places. Without such files, or
// when the peer cannot be asked, the list stays as it is.
StoreListDecoding DecodeFilesThePeerRefuses(const std::string& listFile, const StorePeerAddress& peer,
                                            const std::string& copyFolder, const StoreFileDecoder& decode);
