/*
 * Fills the one global settings object from the [Config] section of an INI file in the
 * configuration folder. Until ReadOndrelSettings has run, that object holds just the defaults
 * written in the struct, so the call has to come before the values are used.
 */
#include "OndrelSettings.h"

#include "CloudCalls.h"
#include "QVEnvironment.h"
#include "TIniFile.h"

TOndrelSettings OndrelSettings;

void ReadOndrelSettings()
{
    // A missing file reads as empty: every value takes its default.
    const TIniFile ini(GetConfigDir() + "OndrelCfg.ini");
    // A freshly built struct supplies the fallbacks, so the defaults of flags and numbers stand in
    // the header alone. Without a JpegQuality key, for example, the result is 70, even if an
    // earlier call had read another value.
    const TOndrelSettings defaults;
    const TQVString section = "Config";
    TOndrelSettings& s = OndrelSettings;
    s.MultipleStudies = ini.ReadBool(section, "MultipleStudies", defaults.MultipleStudies);
    s.UploadDICOM = ini.ReadBool(section, "UploadDICOM", defaults.UploadDICOM);
    s.JpegQuality = ini.ReadInteger(section, "JpegQuality", defaults.JpegQuality);
    s.ImageSize = ini.ReadInteger(section, "ImageSize", defaults.ImageSize);
    s.Disabled = ini.ReadBool(section, "Disabled", defaults.Disabled);
    s.DisabledMessage1 = ini.ReadString(section, "DisabledMessage1", "");
    s.DisabledMessage2 = ini.ReadString(section, "DisabledMessage2", "");
    s.BullIntro = ini.ReadString(section, "BullIntro", "");
    s.BullMessage1 = ini.ReadString(section, "BullMessage1", "");
    s.BullMessage2 = ini.ReadString(section, "BullMessage2", "");
    s.BullMessage3 = ini.ReadString(section, "BullMessage3", "");
    s.Url = ini.ReadString(section, "Url", "");
    s.User = ini.ReadString(section, "User", "");
    s.Pass = ini.ReadString(section, "Pass", "");
    s.Code = ini.ReadString(section, "Code", "");
    s.Creator = ini.ReadString(section, "Creator", "");
    s.Mapping = ini.ReadString(section, "Mapping", "");
    s.InfoUrl = ini.ReadString(section, "InfoUrl", "");
}
