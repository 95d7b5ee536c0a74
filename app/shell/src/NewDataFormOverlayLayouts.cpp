// The controller form's text-overlay layout table and its reader.

#include "TNEWDATAFORM.h"

#include "OverlayLayout.h"
#include "OverlayLayoutReader.h"
#include "ProfileFile.h"
#include "QVEnvironment.h"
#include "QVLog.h"
#include "SettingsGlobals.h"

namespace {

constexpr const char* OverlayIniName = "IODOverlay.ini";

} // namespace

OverlayLayoutTable& TNEWDATAFORM::OverlayLayouts()
{
    if (!OverlayLayoutData)
        OverlayLayoutData = std::make_shared<OverlayLayoutTable>();
    return *OverlayLayoutData;
}

TQVString TNEWDATAFORM::GetOverlayIniPath()
{
    return GetConfigDir() + OverlayIniName;
}

int32_t TNEWDATAFORM::ReadOverlayLayouts(const TQVString& path)
{
    TQVString file = path.empty() ? GetOverlayIniPath() : path;
    // The user's copy is made at the first start; a home that cannot take
    // it (read-only, full) would leave every image without its texts. The
    // program folder's copy, the one the user's starts from, stands in.
    std::string bytes;
    if (file == GetOverlayIniPath() && ReadProfileBytes(file, bytes) != ProfileRead::Ok) {
        const TQVString shipped = GetExeDir() + OverlayIniName;
        if (ReadProfileBytes(shipped, bytes) == ProfileRead::Ok) {
            QV_LOG(QV_LOG_WARN, "ReadOverlayLayouts: " << file << " is missing or cannot be read; the program's "
                                                       << shipped << " is read instead");
            file = shipped;
        }
    }
    return ReadOverlayLayoutFile(file, OverlayLayouts(), GlobalFontName, DefaultFontSize);
}
