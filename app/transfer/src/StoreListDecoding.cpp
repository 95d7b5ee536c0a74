/*
 * Goes through the file list of a store job and puts decoded copies in place of those files whose
 * compressed syntax the receiving peer refuses. The list is read into paths, the peer is asked
 * once about the distinct syntaxes, and the list is rewritten under its own name only if at least
 * one copy was made, so this has to happen before the store tool reads it. The decoding is a
 * function handed in by the caller; the one built here loads a file into a memory block and lets
 * the imaging library decode it there. Failures do not stop the job: they become lines of the
 * output, and the original file stays in the list.
 */
#include "StoreListDecoding.h"

#include "GlobalMemory.h"
#include "ImagingEntries.h"
#include "PrivateFolder.h"
#include "QVLog.h"
#include "WriteFileSafely.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

// A movable block the decode owns, with the imaging library's parse of it
// dropped before the block is freed.
class DecodeBlock
{
public:
    DecodeBlock(const TImagingEntries& entries, const std::vector<char>& bytes) : m_entries(entries)
    {
        // An empty file or a failed allocation leaves the handle null, which the user of the block
        // has to test before decoding.
        m_handle = bytes.empty() ? nullptr : GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        void* data = m_handle != nullptr ? GlobalLock(m_handle) : nullptr;
        if (data == nullptr)
            return;
        std::memcpy(data, bytes.data(), bytes.size());
        GlobalUnlock(m_handle);
    }
    ~DecodeBlock()
    {
        if (m_handle == nullptr)
            return;
        if (m_entries.P_FreeOffisDataset != nullptr)
            m_entries.P_FreeOffisDataset(m_handle);
        GlobalFree(m_handle);
    }
    // A copy would free the same handle a second time.
    DecodeBlock(const DecodeBlock&) = delete;
    DecodeBlock& operator=(const DecodeBlock&) = delete;

    HGLOBAL Handle() const { return m_handle; }
    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> bytes;
        const void* data = GlobalLockForReading(m_handle);
        if (data == nullptr)
            return bytes;
        const auto* begin = static_cast<const uint8_t*>(data);
        // The size is asked for now, not remembered from loading, because the decoded image behind
        // the same handle can be larger than the file was.
        bytes.assign(begin, begin + GlobalSize(m_handle));
        GlobalUnlockForReading(m_handle);
        return bytes;
    }

private:
    const TImagingEntries& m_entries;
    HGLOBAL m_handle = nullptr;
};

// The paths of a store job's list: one a line, between double quotes.
std::vector<std::string> readList(const std::string& listFile)
{
    std::vector<std::string> paths;
    std::ifstream list(listFile);
    std::string line;
    while (std::getline(list, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos)
            continue;
        line.erase(0, first);
        // At least two characters are needed, or a single quote would count as both the opening
        // and the closing one. A line without quotes is taken as it is.
        if (line.size() >= 2 && line.front() == '"' && line.back() == '"')
            line = line.substr(1, line.size() - 2);
        paths.push_back(line);
    }
    return paths;
}

} // namespace

StoreFileDecoder ImagingLibraryDecoder(const TImagingEntries* entries)
{
    // The empty function tells DecodeFilesThePeerRefuses that there is no decoder. Otherwise the
    // result keeps the pointer, so the entries must live as long as the decoder does.
    if (entries == nullptr || entries->P_GetDOImVrLittleEndian == nullptr)
        return StoreFileDecoder();
    return [entries](const std::string& path, std::vector<uint8_t>& fileBytes, std::string& error) {
        std::ifstream file(path, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (!file.eof() && file.fail()) {
            error = "cannot read " + path;
            return false;
        }
        DecodeBlock block(*entries, bytes);
        if (block.Handle() == nullptr) {
            error = bytes.empty() ? "cannot read " + path : "no memory for " + path;
            return false;
        }
        const int16_t status = entries->P_GetDOImVrLittleEndian(block.Handle());
        if (status != ZV_OK) {
            error = "the image of " + path + " cannot be decoded (status " + std::to_string(status) + ")";
            return false;
        }
        fileBytes = block.Bytes();
        return !fileBytes.empty();
    };
}

StoreListDecoding DecodeFilesThePeerRefuses(const std::string& listFile, const StorePeerAddress& peer,
                                            const std::string& copyFolder, const StoreFileDecoder& decode)
{
    StoreListDecoding result;
    std::vector<std::string> paths = readList(listFile);
    // The files the store tool cannot decode, and the distinct syntaxes the
    // peer is asked about.
    std::vector<size_t> undecodable;
    std::vector<StoreFileSyntax> syntaxOf(paths.size());
    std::vector<StoreFileSyntax> asked;
    for (size_t i = 0; i < paths.size(); ++i) {
        // A file whose syntax cannot be read is left alone, like one the store tool can decode
        // itself.
        if (!ReadStoreFileSyntax(paths[i], syntaxOf[i]) || !StoreToolCannotDecode(syntaxOf[i].TransferSyntaxUid))
            continue;
        undecodable.push_back(i);
        // A syntax beyond what one association can propose goes decoded.
        const bool room = asked.size() + 1 < MostProposedContexts;
        // The comparison keeps one context free: with a limit of 4, asked grows to 3 entries at
        // most. Repeated syntaxes are asked about once.
        if (room && std::find(asked.begin(), asked.end(), syntaxOf[i]) == asked.end())
            asked.push_back(syntaxOf[i]);
    }
    // Without such files the peer is not contacted and the list stays untouched.
    if (undecodable.empty())
        return result;
    if (!decode) {
        result.Output = "W: JPEG 2000 files go as they are: the program has no decoder for them\r\n";
        return result;
    }
    std::vector<bool> accepted;
    std::string error;
    if (!AskPeerForSyntaxes(peer, asked, accepted, error)) {
        result.Output = "W: JPEG 2000 files go as they are: the peer could not be asked for their syntaxes (" +
                        error + ")\r\n";
        return result;
    }
    bool folderMade = false;
    for (const size_t i : undecodable) {
        // The answers stand in the order of asked, so the position found there selects the peer's
        // answer. A syntax that was not asked about counts as refused.
        const auto at = std::find(asked.begin(), asked.end(), syntaxOf[i]);
        if (at != asked.end() && accepted[size_t(at - asked.begin())])
            continue;
        // The folder is created with the first refused file, so a job whose syntaxes are all
        // accepted leaves none behind.
        if (!folderMade && !MakePrivateFolder(copyFolder, error)) {
            result.Output += "E: no decoded copies: " + error + "\r\n";
            break;
        }
        folderMade = true;
        std::vector<uint8_t> decoded;
        // Named after the file's place in the list, the third path becoming 3.dcm, so files of the
        // same name from different folders do not overwrite each other.
        const std::string copy = copyFolder + "/" + std::to_string(i + 1) + ".dcm";
        if (!decode(paths[i], decoded, error) || !WriteDecodedCopy(paths[i], decoded, copy, error)) {
            result.Output += "E: " + paths[i] + " goes as it is, its decoded copy failed: " + error + "\r\n";
            continue;
        }
        result.Output += "I: " + paths[i] + ": the peer takes no " + syntaxOf[i].TransferSyntaxUid +
                         ", a decoded copy (Explicit VR Little Endian) goes in its place\r\n";
        // Records the original path, so it must come before the entry is replaced by the copy.
        result.DecodedFiles.push_back(paths[i]);
        paths[i] = copy;
    }
    if (result.DecodedFiles.empty())
        return result;
    std::string list;
    for (const std::string& path : paths)
        list += "\"" + path + "\"\r\n";
    // If the new list cannot be written, DecodedFiles is emptied, so that the result does not
    // report copies which the list does not name.
    if (WriteFileSafely(listFile, list, 0600, error) != FileWriteEnd::Written) {
        result.Output += "E: the list of decoded copies cannot be written: " + error + "\r\n";
        result.DecodedFiles.clear();
    }
    return result;
}
