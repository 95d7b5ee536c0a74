/*
 * Carries the reconstruction's settings from program-wide variables into one section of the main
 * settings file, and reads the export node back from it. Each function opens the file itself, so
 * no ini object is shared between calls. Decimal values go through one formatting helper first.
 */
#include "MprSettingsFile.h"

#include "QVEnvironment.h"
#include "QVNumberText.h"
#include "SettingsGlobals.h"
#include "TIniFile.h"

#include <cmath>

namespace {

constexpr const char* MprSettingsSection = "ViewerSettings";

TQVString mprSettingsPath()
{
    return GetConfigDir() + "zuvor.ini";
}

} // namespace

// Infinity and NaN also become "0.0", so the file never receives text that is not a number. For
// example, -0.04 gives "0.0" rather than "-0.0".
TQVString MprSettingDecimalText(double value)
{
    // What rounds to zero has no sign.
    if (!std::isfinite(value) || std::fabs(value) < 0.05)
        return "0.0";
    return qvnum::fixedText(value, 1);
}

void WriteMprSettings()
{
    TIniFile ini(mprSettingsPath());
    ini.WriteInteger(MprSettingsSection, "UserDefinedMPR", UserDefinedMPR ? 1 : 0);
    ini.WriteInteger(MprSettingsSection, "CorImageCount", CorImageCount);
    ini.WriteInteger(MprSettingsSection, "SagImageCount", SagImageCount);
    ini.WriteString(MprSettingsSection, "CorImageSpacing", MprSettingDecimalText(CorImageSpacing));
    ini.WriteString(MprSettingsSection, "SagImageSpacing", MprSettingDecimalText(SagImageSpacing));
    ini.WriteInteger(MprSettingsSection, "MprTraExport", MprTraExport ? 1 : 0);
    ini.WriteInteger(MprSettingsSection, "MprCorExport", MprCorExport ? 1 : 0);
    ini.WriteInteger(MprSettingsSection, "MprSagExport", MprSagExport ? 1 : 0);
    ini.WriteInteger(MprSettingsSection, "MprOblExport", MprOblExport ? 1 : 0);
    ini.WriteInteger(MprSettingsSection, "MPRSliceCount", MPRSliceCount);
    ini.WriteString(MprSettingsSection, "MPRSliceThickness", MprSettingDecimalText(MPRSliceThickness));
}

TQVString ReadMprNodeSelection()
{
    return TIniFile(mprSettingsPath()).ReadString(MprSettingsSection, "MPRNodeSelection", "Archiv");
}

void StoreMprNodeSelection(const TQVString& node)
{
    TIniFile ini(mprSettingsPath());
    ini.WriteInteger(MprSettingsSection, "MPRImageSelection", 0);
    // An empty name leaves the node key untouched, so ReadMprNodeSelection still returns the node
    // stored earlier.
    if (!node.empty())
        ini.WriteString(MprSettingsSection, "MPRNodeSelection", node);
}
