#include "TNEWCUSTOMVIEWPORT.h"

#include "LayoutTemplate.h"
#include "NotYetBuilt.h"
#include "ProfileFile.h"
#include "QVEnvironment.h"
#include "QVLog.h"
#include "QVTextHelpers.h"
#include "TIniFile.h"
#include "VclException.h"

#include <array>
#include <string>

TNEWCUSTOMVIEWPORT* NEWCUSTOMVIEWPORT = nullptr;

namespace {

// A template holds viewports 1 to 49.
constexpr size_t TemplateMaxDraftViewports = 49;

// The file can be read (a missing one reads as empty); a folder or an
// unreadable file in its place cannot.
bool templateFileUsable(const TQVString& path)
{
    std::string probe;
    if (ReadProfileText(path, probe) == ProfileRead::Unreadable) {
        QV_LOG(QV_LOG_ERROR, "vorlagen.ini: " << path << " cannot be read");
        return false;
    }
    return true;
}

// The section VORLAGE_0 to VORLAGE_99 whose Name is the name, or empty.
TQVString sectionNamed(const TIniFile& ini, const TQVString& name)
{
    for (int32_t s = 0; s < 100; ++s) {
        const TQVString section = TemplateSectionName(s);
        if (ini.ReadString(section, "Name", "") == name)
            return section;
    }
    return TQVString();
}

} // namespace

TNEWCUSTOMVIEWPORT::TNEWCUSTOMVIEWPORT(QWidget* parent) : TForm(parent)
{
    NOT_YET_BUILT();
}

TQVString TNEWCUSTOMVIEWPORT::templateIniPath() const
{
    return GetConfigDir() + "vorlagen.ini";
}

bool TNEWCUSTOMVIEWPORT::TemplateNameExists(const TQVString& name)
{
    const TQVString path = templateIniPath();
    if (!templateFileUsable(path))
        return false;
    return !sectionNamed(TIniFile(path), name).empty();
}

void TNEWCUSTOMVIEWPORT::EraseTemplateSection(const TQVString& name)
{
    const TQVString path = templateIniPath();
    if (!templateFileUsable(path))
        return;
    TIniFile ini(path);
    const TQVString section = sectionNamed(ini, name);
    if (section.empty())
        return;
    try {
        ini.EraseSection(section);
    } catch (const EIniFileException& e) {
        QV_LOG(QV_LOG_ERROR, "vorlagen.ini: " << section << " could not be erased: " << e.what());
    }
}

TQVString TNEWCUSTOMVIEWPORT::FindFreeTemplateSection()
{
    std::array<bool, 100> taken{};
    const TQVString path = templateIniPath();
    if (!templateFileUsable(path))
        return TQVString();
    const std::vector<TQVString> sections = TIniFile(path).ReadSections();
    for (size_t i = 0; i < sections.size() && i < taken.size(); ++i) {
        const size_t underscore = sections[i].find('_');
        if (underscore == TQVString::npos)
            continue;
        const int32_t number = QVAtoi(std::string_view(sections[i]).substr(underscore + 1));
        if (number >= 0 && number < static_cast<int32_t>(taken.size()))
            taken[static_cast<size_t>(number)] = true;
    }
    for (size_t n = 0; n < taken.size(); ++n)
        if (!taken[n])
            return TemplateSectionName(static_cast<int32_t>(n));
    QV_LOG(QV_LOG_WARN, "vorlagen.ini: every section VORLAGE_0 to VORLAGE_99 is taken");
    return TQVString();
}

bool TNEWCUSTOMVIEWPORT::WriteTemplate(const TQVString& section)
{
    const TQVString path = templateIniPath();
    if (section.empty() || !templateFileUsable(path)) {
        QV_LOG(QV_LOG_ERROR, "vorlagen.ini: the template \"" << Working.Name << "\" is not written");
        return false;
    }
    TQVString links;
    for (const TQVString& link : Working.Links)
        links += link + ";";
    const TQVString separator = TemplateDecimalSeparator();
    const auto fraction = [&](int32_t a, int32_t b) {
        return TemplateFloatText(RelativePosition(static_cast<float>(a), static_cast<float>(b)), separator);
    };
    const auto flag = [](bool on) { return TQVString(on ? "1" : "0"); };

    TIniFile ini(path);
    try {
        ini.WriteString(section, "Name", Working.Name);
        ini.WriteString(section, "Image", section + ".bmp");
        ini.WriteString(section, "alignment", Working.PageWidth < Working.PageHeight ? "1" : "2");
        ini.WriteInteger(section, "ClippingX", Working.GridColumns);
        ini.WriteInteger(section, "ClippingY", Working.GridRows);
        ini.WriteString(section, "ScoutLinks", links);
        if (Working.Viewports.size() > TemplateMaxDraftViewports)
            QV_LOG(QV_LOG_WARN, "vorlagen.ini: " << section << " holds " << TemplateMaxDraftViewports << " of "
                                                 << Working.Viewports.size() << " viewports");
        for (size_t i = 0; i < Working.Viewports.size() && i < TemplateMaxDraftViewports; ++i) {
            const TemplateViewportDraft& vp = Working.Viewports[i];
            const TQVString prefix = "VP_" + std::to_string(i + 1) + "->";
            int32_t code = LayoutCodeOf(vp.Rows, vp.Columns);
            // A grid without a code is kept as one tile, as the editor draws it.
            if (code == 0)
                code = 1;
            ini.WriteString(section, prefix + "Left", fraction(vp.X1, Working.PageWidth));
            ini.WriteString(section, prefix + "Top", fraction(vp.Y1, Working.PageHeight));
            ini.WriteString(section, prefix + "Bottom", fraction(vp.Y2, Working.PageHeight));
            ini.WriteString(section, prefix + "Right", fraction(vp.X2, Working.PageWidth));
            ini.WriteString(section, prefix + "ShowScout", flag(vp.ShowScout));
            ini.WriteString(section, prefix + "ShowScale", flag(vp.ShowScale));
            ini.WriteString(section, prefix + "ShowText", flag(vp.ShowText));
            ini.WriteString(section, prefix + "ShowAnnotations", "1");
            ini.WriteString(section, prefix + "ShowOrientation", flag(vp.ShowOrientation));
            ini.WriteString(section, prefix + "ShowPalette", "0");
            ini.WriteInteger(section, prefix + "Orientation", code);
        }
    } catch (const EIniFileException& e) {
        QV_LOG(QV_LOG_ERROR, "vorlagen.ini: " << section << " could not be written: " << e.what());
        return false;
    }
    return true;
}

int32_t TNEWCUSTOMVIEWPORT::LayoutCodeOf(int32_t rows, int32_t columns)
{
    return TemplateLayoutCodeOf(rows, columns);
}

int32_t TNEWCUSTOMVIEWPORT::RowsOfLayoutCode(int32_t code)
{
    return TemplateRowsOfLayoutCode(code);
}

int32_t TNEWCUSTOMVIEWPORT::ColumnsOfLayoutCode(int32_t code)
{
    return TemplateColumnsOfLayoutCode(code);
}

float TNEWCUSTOMVIEWPORT::RelativePosition(float a, float b)
{
    if (b == 0)
        return 0;
    return a / b;
}
