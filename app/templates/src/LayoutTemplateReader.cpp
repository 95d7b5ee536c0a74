// The reader of the layout templates of vorlagen.ini.

#include "LayoutTemplateReader.h"

#include "LayoutTemplate.h"
#include "MessageBoxFlags.h"
#include "PrintTemplateList.h"
#include "ProfileFile.h"
#include "QVEnvironment.h"
#include "QVLog.h"
#include "QVTextHelpers.h"
#include "TApplication.h"
#include "TIniFile.h"

#include <cmath>
#include <limits>

namespace {

// Stands in for a missing Alignment key; being below 1, it fails the same check as a written 0 or
// negative value.
constexpr int32_t TemplateAlignmentAbsent = -1;
constexpr int32_t TemplateDefaultGridColumns = 20;
constexpr int32_t TemplateDefaultGridRows = 28;
constexpr int32_t TemplateWindowNumberBase = 1000;

// The values are tied to the kinds list in TemplateViewportKeyKind, which returns list position
// plus 1: "showtext" at position 6 gives 7, TemplateKeyShowText. A new key needs the same place in
// both, and a case in applyTemplateKey.
enum TemplateKeyKind : int32_t
{
    TemplateKeyNone = 0,
    TemplateKeyLeft = 1,
    TemplateKeyTop,
    TemplateKeyBottom,
    TemplateKeyRight,
    TemplateKeyShowScout,
    TemplateKeyShowScale,
    TemplateKeyShowText,
    TemplateKeyShowAnnotations,
    TemplateKeyShowOrientation,
    TemplateKeyShowPalette,
    TemplateKeyOrientation
};

// Drops the fraction towards zero, 2.9 to 2 and -2.9 to -2, and holds larger values at the int32_t
// limits. The limits are tested before the cast because converting an out-of-range double to an
// integer is undefined in C++.
int32_t truncatedLayoutCode(double value)
{
    const double whole = std::trunc(value);
    if (whole >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (whole <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(whole);
}

// Stores one parsed value in the field its kind selects. The Show fields take any nonzero number
// as on, so 0.5 gives 1. TemplateKeyNone falls to the default and changes no field.
void applyTemplateKey(LayoutTemplateVP& entry, int32_t kind, double value)
{
    const uint8_t on = value != 0 ? 1 : 0;
    switch (kind) {
    case TemplateKeyLeft: entry.Left = static_cast<float>(value); break;
    case TemplateKeyTop: entry.Top = static_cast<float>(value); break;
    case TemplateKeyBottom: entry.Bottom = static_cast<float>(value); break;
    case TemplateKeyRight: entry.Right = static_cast<float>(value); break;
    case TemplateKeyShowScout: entry.ShowScout = on; break;
    case TemplateKeyShowScale: entry.ShowScale = on; break;
    case TemplateKeyShowText: entry.ShowText = on; break;
    case TemplateKeyShowAnnotations: entry.ShowAnnotations = on; break;
    case TemplateKeyShowOrientation: entry.ShowOrientation = on; break;
    case TemplateKeyShowPalette: entry.ShowPalette = on; break;
    case TemplateKeyOrientation: entry.Orientation = truncatedLayoutCode(value); break;
    default: break;
    }
}

// The print window's list gets the names again and shows the entry it
// showed before, the last one of that name.
void refillTemplateList(ITemplateList& list, const std::vector<TQVString>& names)
{
    // Has to be read before Clear, since the name is the only thing that links the old selection
    // to the new list.
    const TQVString shown = list.Text();
    list.Clear();
    for (const TQVString& name : names)
        list.Add(name);
    if (shown.empty())
        return;
    // Runs on after a match so that a later duplicate wins: with "A", "B", "A" and "A" shown,
    // entry 0 is selected first and then entry 2.
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == shown)
            list.Select(static_cast<int32_t>(i));
}

} // namespace

TQVString TemplateIniPath()
{
    // The file name is appended directly, with no separator put in between.
    return GetConfigDir() + "vorlagen.ini";
}

// Each "_" moves the start forward and the first "-" ends the scan. For "VP_12->Left" the start
// becomes 3, the "-" stands at 5, and the two characters between give 12.
int32_t TemplateViewportNumber(const TQVString& key)
{
    size_t start = 0;
    for (size_t i = 0; i < key.size(); ++i) {
        if (key[i] == '_')
            start = i + 1;
        else if (key[i] == '-')
            return QVAtoi(std::string_view(key).substr(start, i - start));
    }
    return 0;
}

// Cuts the key behind its first ">" and compares the rest with the known names. A key without ">"
// gives an empty field, which matches no name and so ends in the message box as well.
int32_t TemplateViewportKeyKind(const TQVString& key)
{
    static const char* const kinds[] = {"left",     "top",       "bottom",    "right",
                                        "showscout", "showscale", "showtext",  "showannotations",
                                        "showorientation", "showpalette", "orientation"};
    const size_t arrow = key.find('>');
    const std::string_view field = arrow == TQVString::npos ? std::string_view() : std::string_view(key).substr(arrow + 1);
    for (int32_t k = 0; k < static_cast<int32_t>(std::size(kinds)); ++k)
        if (CompareTextNoCase(field, kinds[k]) == 0)
            return k + 1;
    QV_LOG(QV_LOG_WARN, "vorlagen.ini: unknown viewport key " << key);
    // Without an Application object the unknown key is only logged.
    if (Application != nullptr)
        Application->MessageBox(TQVString(std::string(field)), "Rerev - Unknown Type", MB_OK | MB_ICONERROR);
    return TemplateKeyNone;
}

int32_t ReadLayoutTemplateFile(const TQVString& path, LayoutTemplateTable& table,
                               const std::function<ITemplateList*()>& templateList)
{
    // The text itself is not used; this read only tells an unreadable file from the other cases
    // before the table is touched. A missing file is not an error here and goes on to clear the
    // table.
    std::string probe;
    if (ReadProfileText(path, probe) == ProfileRead::Unreadable) {
        QV_LOG(QV_LOG_ERROR, "ReadLayoutTemplates: " << path << " cannot be read; the templates stay as they were");
        return -1;
    }

    const TIniFile ini(path);
    table = LayoutTemplateTable{};
    // Counts filled records apart from the section number s, so the table has no gaps: if sections
    // 0 and 2 are complete and 1 is absent, they land in records 0 and 1. It cannot pass s, which
    // keeps the index below MaxTemplates.
    int32_t next = 0;
    for (int32_t s = 0; s < LayoutTemplateTable::MaxTemplates; ++s) {
        const TQVString section = TemplateSectionName(s);
        const std::vector<TQVString> keys = ini.ReadSection(section);
        if (keys.empty())
            continue;
        const TQVString name = ini.ReadString(section, "Name", "");
        const TQVString image = ini.ReadString(section, "Image", "");
        const int32_t alignment = ini.ReadInteger(section, "Alignment", TemplateAlignmentAbsent);
        if (name.empty() || image.empty() || alignment <= 0) {
            // An incomplete section would end the list for every later
            // template; it is passed over instead.
            QV_LOG(QV_LOG_WARN, "vorlagen.ini: " << section << " lacks Name, Image or a valid Alignment; passed over");
            continue;
        }
        LayoutTemplate& record = table.Templates[next];
        record.Name = CutTemplateText(name, LayoutTemplate::NameCharacters);
        record.Image = CutTemplateText(image, LayoutTemplate::NameCharacters);
        record.ScoutLinks =
            CutTemplateText(ini.ReadString(section, "ScoutLinks", ""), LayoutTemplate::ScoutLinksCharacters);
        record.Alignment = alignment;
        record.ClippingX = ini.ReadInteger(section, "ClippingX", TemplateDefaultGridColumns);
        record.ClippingY = ini.ReadInteger(section, "ClippingY", TemplateDefaultGridRows);

        // Walks the keys in file order; for two keys that set the same field of a viewport, the
        // later one counts.
        for (size_t j = 0; j < keys.size(); ++j) {
            const TQVString& key = keys[j];
            // This test is case-sensitive, unlike the field name behind ">": a key starting with
            // "vp_" is passed over without a log line.
            if (key.compare(0, 3, "VP_") != 0)
                continue;
            const int32_t number = TemplateViewportNumber(key);
            // Guards the index into Viewports and comes before the kind lookup, so a key with a
            // bad number is logged but never opens the unknown-type box.
            if (number < 0 || number >= LayoutTemplate::MaxViewports) {
                QV_LOG(QV_LOG_WARN, "vorlagen.ini: " << section << " " << key << ": viewport number outside 0 to "
                                                     << LayoutTemplate::MaxViewports - 1 << "; ignored");
                continue;
            }
            const int32_t kind = TemplateViewportKeyKind(key);
            const double value = ParseTemplateDecimal(ini.ReadString(section, key, ""), 0);
            LayoutTemplateVP& entry = record.Viewports[number];
            // j counts all keys of the section, not just the VP_ ones, and each further key of a
            // viewport overwrites the number. With Name, Image and Alignment first, then two keys
            // for viewport 0, its number is 1003 and finally 1004. An unknown field name still
            // sets it.
            entry.WindowNumber = TemplateWindowNumberBase + static_cast<int32_t>(j);
            applyTemplateKey(entry, kind, value);
        }
        ++next;
    }

    // The list is asked for only once the table is complete. Both an empty function and a null
    // result leave the refill out, and the read still counts as successful.
    ITemplateList* list = templateList ? templateList() : nullptr;
    if (list != nullptr)
        refillTemplateList(*list, table.Names());
    return 0;
}
