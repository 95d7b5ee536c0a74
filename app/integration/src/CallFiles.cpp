// Call files of the web portal: lines of key, colon and value naming a study,
// a worklist or a user; and the two name tests the hub makes on downloaded
// files (a study index by its name, the portal base of an address).

#include "CallFiles.h"

#include "Cp1252.h"
#include "PortalAddress.h"
#include "QVLog.h"
#include "QVTextHelpers.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

namespace {

// Call files come from outside; a real one is a few lines.
constexpr std::uintmax_t CallFileLimit = 1024 * 1024;

// The value of the first line that begins with the key (ASCII letters of the
// line compared without regard to case): the rest of that line as it stands.
// Empty when no line does or the file cannot be read. The file is read anew
// on every call, as Windows-1252 or valid UTF-8.
TQVString ReadCallValue(const TQVString& path, std::string_view key)
{
    std::error_code error;
    const std::filesystem::path file(static_cast<const std::string&>(path));
    // Only a plain file: reading a pipe or a device would wait or never end.
    if (!std::filesystem::is_regular_file(file, error))
        return TQVString();
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error)
        return TQVString();
    if (size > CallFileLimit) {
        QV_LOG(QV_LOG_WARN, "Call file not read: " << path << " holds " << size << " bytes, more than "
                                                   << CallFileLimit);
        return TQVString();
    }
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return TQVString();
    std::string bytes;
    bytes.resize(static_cast<size_t>(CallFileLimit) + 1);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    if (bytes.size() > CallFileLimit) {
        QV_LOG(QV_LOG_WARN, "Call file not read: " << path << " grew beyond " << CallFileLimit << " bytes");
        return TQVString();
    }
    const TQVString text = Cp1252ToUtf8(bytes, true);

    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == TQVString::npos)
            end = text.size();
        const std::string_view line(text.data() + start, end - start);
        if (line.size() >= key.size() && CompareTextNoCase(line.substr(0, key.size()), key) == 0)
            return TQVString(std::string(line.substr(key.size())));
        // CR LF ends one line, as a lone CR or LF does.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return TQVString();
}

} // namespace

namespace callfile {

TQVString StudyId(const TQVString& callFile)
{
    return ReadCallValue(callFile, "studyid:");
}

TQVString AccessionNumber(const TQVString& callFile)
{
    return ReadCallValue(callFile, "accessionnumber:");
}

TQVString ListId(const TQVString& callFile)
{
    return ReadCallValue(callFile, "listid:");
}

TQVString ListName(const TQVString& callFile)
{
    return ReadCallValue(callFile, "listname:");
}

TQVString UserId(const TQVString& callFile)
{
    return ReadCallValue(callFile, "userid:");
}

TQVString UserName(const TQVString& callFile)
{
    return ReadCallValue(callFile, "username:");
}

bool IsOffline(const TQVString& callFileName)
{
    // The name part: after the last separator, before its last ".".
    const size_t slash = callFileName.find_last_of("\\/");
    std::string_view name(callFileName);
    if (slash != TQVString::npos)
        name.remove_prefix(slash + 1);
    if (const size_t dot = name.rfind('.'); dot != std::string_view::npos)
        name = name.substr(0, dot);
    return name.substr(0, 8) == "Offline_";
}

TQVString PortalBaseAddress(const TQVString& call)
{
    TQVString base = PortalBaseBefore(call, {"\\zuvor", "/zuvor"}, true);
    if (base.empty())
        base = PortalBaseBefore(call, {"\\pralune", "/pralune"}, true);
    return base;
}

} // namespace callfile
