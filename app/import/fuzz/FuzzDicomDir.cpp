// The DICOMDIR reader on any file.

#include "DicomDirRows.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// A folder of its own for the run, removed at the end.
class WorkFolder
{
public:
    WorkFolder()
    {
        const char* temp = std::getenv("TMPDIR");
        path = std::string(temp != nullptr && *temp != '\0' ? temp : "/tmp") + "/devodir-fuzz-XXXXXX";
        // mkdtemp replaces the six X characters in place, so path holds the real folder name
        // afterwards.
        if (::mkdtemp(path.data()) == nullptr)
            std::abort();
    }
    // The file goes first, because rmdir removes only an empty folder.
    ~WorkFolder()
    {
        ::unlink((path + "/DICOMDIR").c_str());
        ::rmdir(path.c_str());
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    std::string path;
};

const std::string& Folder()
{
    // Created on the first input and reused by the later ones, which overwrite the same DICOMDIR.
    static const WorkFolder folder;
    return folder.path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = Folder() + "/DICOMDIR";
    {
        // The inner scope closes the stream, so the bytes are written out before the reader opens
        // the file.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ReadDicomDirRows(path, Folder(), [](const TQVString&, ScanRowColumns&) {});
    return 0;
}
