#include "SettingsLinuxForms.h"

#include "QVEnvironment.h"
#include "QVLog.h"
#include "QVTextHelpers.h"

#include <array>
#include <utility>

namespace {

// DCMTK's tools and their parameters in place of the Windows tools. The
// store tool is dcmsend: it proposes each file's own transfer syntax, and an
// uncompressed one beside it, and decompresses (+dly: lossy ones too) what
// the peer does not accept; storescu proposes uncompressed syntaxes only
// and cannot send a compressed file to any peer.
constexpr std::array<std::pair<const char*, const char*>, 12> DicomToolDefaults{{
    {"StoreTool", "dcmsend"},
    {"StoreParams", "+f -nh -nuc -to 3 +dly -v +v"},
    {"MoveTool", "movescu"},
    {"MoveParams", "-to 3 -v -d"},
    {"DumpTool", "dcmdump"},
    {"DumpParams", "+E -M"},
    {"ModifyTool", "dcmodify"},
    {"ModifyParams", "-ie"},
    {"SRTool", "dsr2html"},
    {"SRParams", "-Ec -Ee"},
    {"PDFTool", "dcm2pdf"},
    {"PDFParams", "-q"},
}};

bool EndsWithExe(const TQVString& value)
{
    return value.size() >= 4 && AnsiLowerCase(std::string_view(value).substr(value.size() - 4)) == ".exe";
}

} // namespace

TQVString DefaultBaseDir()
{
    return GetTempDir() + "/Zuvor";
}

TQVString DefaultSCExportPath()
{
    TQVString home = GetEnvVariable("USERPROFILE");
    if (home.empty() || home.back() != '/')
        home += "/";
    return home;
}

TQVString DefaultReportedHL7ExportPath()
{
    return GetTempDir();
}

TQVString DefaultDicomToolSetting(const TQVString& key)
{
    const TQVString lower = AnsiLowerCase(key);
    for (const auto& [name, value] : DicomToolDefaults) {
        if (AnsiLowerCase(name) == lower)
            return value;
    }
    return "";
}

TQVString LinuxDicomToolSetting(const TQVString& key, const TQVString& value)
{
    if (!EndsWithExe(value))
        return value;
    const TQVString replacement = DefaultDicomToolSetting(key);
    QV_LOG(QV_LOG_WARN, "RAZUzoruv.ini [Dicom] " << key << "=" << value
                            << " names a Windows program; using " << replacement);
    return replacement;
}
