// The controller form's text-overlay layout table and its reader.

#include "TNEWDATAFORM.h"

#include "OverlayLayout.h"
#include "OverlayLayoutReader.h"
#include "QVEnvironment.h"
#include "SettingsGlobals.h"

OverlayLayoutTable& TNEWDATAFORM::OverlayLayouts()
{
    if (!OverlayLayoutData)
        OverlayLayoutData = std::make_shared<OverlayLayoutTable>();
    return *OverlayLayoutData;
}

TQVString TNEWDATAFORM::GetOverlayIniPath()
{
    return GetConfigDir() + "IODOverlay.ini";
}

int32_t TNEWDATAFORM::ReadOverlayLayouts(const TQVString& path)
{
    const TQVString file = path.empty() ? GetOverlayIniPath() : path;
    return ReadOverlayLayoutFile(file, OverlayLayouts(), GlobalFontName, DefaultFontSize);
}
