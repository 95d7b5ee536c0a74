#pragma once
// What a store job asks of DCMTK beside its store tool. The store tool
// (dcmsend of DCMTK 3.6.7) sends a file in its own transfer syntax, or
// decompressed where it has a decoder; it has none for JPEG 2000, so a peer
// that does not take a JPEG 2000 syntax gets no such file from it. The job
// reads each listed file's syntax, asks the peer which of those it takes,
// and sends a decoded copy of the others, written here.

#include <cstdint>
#include <string>
#include <vector>

// A listed file's SOP class and transfer syntax, from its meta information.
struct StoreFileSyntax
{
    std::string SopClassUid;
    std::string TransferSyntaxUid;

    bool operator==(const StoreFileSyntax& other) const = default;
};

// Reads the meta information of the file (nothing beyond it); false when the
// file has none or it names no SOP class or transfer syntax.
bool ReadStoreFileSyntax(const std::string& path, StoreFileSyntax& syntax);

// Whether the store tool cannot decode the transfer syntax (the JPEG 2000
// syntaxes), so that only the program can make a copy a peer may take.
bool StoreToolCannotDecode(const std::string& transferSyntaxUid);

// The peer the store tool sends to.
struct StorePeerAddress
{
    std::string Host;
    int32_t Port = 0;
    std::string CalledAETitle;
    std::string CallingAETitle;
    // How long the connection and the peer's answer may take.
    int32_t TimeoutSeconds = 10;
};

// The most presentation contexts one association can propose.
constexpr size_t MostProposedContexts = 128;

// Negotiates one association with the peer that proposes each of the pairs
// (fewer than MostProposedContexts) in a presentation context of its own,
// and Verification, then releases it; nothing is sent. `accepted` gets one flag a pair. An
// association whose every context the peer turns down counts as an answer
// (all false). False, with `error`, when the peer could not be reached or
// rejected the association.
bool AskPeerForSyntaxes(const StorePeerAddress& peer, const std::vector<StoreFileSyntax>& pairs,
                        std::vector<bool>& accepted, std::string& error);

// Writes `copyPath` (a new file) in Explicit VR Little Endian: the file
// `original` with the pixel data, Photometric Interpretation and Planar
// Configuration of `decodedFile` (the bytes of a whole DICOM file holding the
// same image decoded), the icon dropped where the decoded file has none.
// Every UID stays: it is the same image. False, with `error`, when either
// cannot be read or the copy cannot be written.
bool WriteDecodedCopy(const std::string& original, const std::vector<uint8_t>& decodedFile,
                      const std::string& copyPath, std::string& error);
