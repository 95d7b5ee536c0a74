// Text overlay composition: the layout of an image's modality, filled with
// the image's header values, into the image's screen or print copy.

#include "TextOverlay.h"

#include "DicomDateText.h"
#include "FormatFloat.h"
#include "FrameGroups.h"
#include "IQVDataElement.h"
#include "IQVDataset.h"
#include "OutputDebugString.h"
#include "QVLog.h"
#include "QVNumberText.h"
#include "QVPersonName.h"
#include "QVTagAddress.h"
#include "QVTextHelpers.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "ValueTextParsers.h"
#include "WindowValues.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Each header value goes through a buffer of this size, filled with at most
// ValueReadLimit bytes.
constexpr size_t ValueBufferSize = 1024;
constexpr int32_t ValueReadLimit = 1022;

bool containsWord(std::string_view words, std::string_view word)
{
    size_t start = 0;
    while (start <= words.size()) {
        const size_t blank = words.find(' ', start);
        const size_t end = blank == std::string_view::npos ? words.size() : blank;
        if (words.substr(start, end - start) == word)
            return true;
        if (blank == std::string_view::npos)
            break;
        start = blank + 1;
    }
    return false;
}

// Blanks and control characters at both ends removed.
TQVString trimmed(const char* text)
{
    std::string_view view(text);
    while (!view.empty() && static_cast<unsigned char>(view.front()) <= ' ')
        view.remove_prefix(1);
    while (!view.empty() && static_cast<unsigned char>(view.back()) <= ' ')
        view.remove_suffix(1);
    return TQVString(std::string(view));
}

// The frame's text of the element from the functional groups of an enhanced
// object into the buffer; false when they do not hold it.
bool readFrameGroupText(const TImagingEntries& entries, HGLOBAL hdo, int32_t frame, int32_t group, int32_t element,
                        std::vector<char>& buffer)
{
    std::string text;
    if (!FrameGroupText(entries, hdo, frame, static_cast<uint16_t>(group), static_cast<uint16_t>(element), text))
        return false;
    const size_t length = std::min(text.size(), static_cast<size_t>(ValueReadLimit));
    std::memcpy(buffer.data(), text.data(), length);
    buffer[length] = '\0';
    return true;
}

// Without a Slice Location (an enhanced object has none, nor has many a
// plain MR) the plane gives it: the place of the first pixel along the
// plane's normal (row direction crossed with column direction), as a Slice
// Location of an axial slice is its z. The frame's Plane Position and Plane
// Orientation of an enhanced object (frame >= 0), else Image Position and
// Image Orientation (Patient). False, the buffer untouched, when they do not
// make a plane.
bool readPlaneLocation(const TImagingEntries& entries, HGLOBAL hdo, int32_t frame, std::vector<char>& buffer)
{
    std::vector<char> position(ValueBufferSize, '\0');
    std::vector<char> orientation(ValueBufferSize, '\0');
    const auto read = [&](int32_t element, std::vector<char>& target) {
        if (frame >= 0 && readFrameGroupText(entries, hdo, frame, 0x0020, element, target))
            return true;
        if (entries.P_GetDOString == nullptr)
            return false;
        try {
            return entries.P_GetDOString(hdo, 0x0020, static_cast<uint16_t>(element), target.data(),
                                         ValueReadLimit) > 0;
        } catch (...) {
            // A value that cannot be read makes no plane.
            return false;
        }
    };
    if (!read(0x0032, position) || !read(0x0037, orientation))
        return false;
    float p[3];
    float c[6];
    ParseThreeDecimals(TQVString(position.data()), p[0], p[1], p[2]);
    ParseSixDecimals(TQVString(orientation.data()), c[0], c[1], c[2], c[3], c[4], c[5]);
    double location = 0.0;
    if (!PlaneLocation(p, c, c + 3, location))
        return false;
    const std::string text = qvnum::generalText(location, 7);
    std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
    return true;
}

TQVString part(const TQVString& text, size_t from, size_t count)
{
    return from < text.size() ? TQVString(text.substr(from, count)) : TQVString();
}

// Reads one header value as the composition does: for an enhanced object
// (frame >= 0) the element in the frame's functional groups, then the
// element's text, then the substitutes for a missing Content Time or Image
// Laterality, a Slice Location from the plane, then, for a number entry, the
// element as an integer. A failing read leaves what the buffer had; an
// element the integer read does not find leaves it empty, so that an absent
// value never shows as a measured 0.
TQVString readOverlayValue(const TImagingEntries& entries, HGLOBAL hdo, int32_t frame,
                           const OverlayLayoutEntry& entry)
{
    std::vector<char> buffer(ValueBufferSize, '\0');
    const auto readText = [&](int32_t group, int32_t element) {
        if (entries.P_GetDOString == nullptr)
            return;
        try {
            entries.P_GetDOString(hdo, static_cast<uint16_t>(group), static_cast<uint16_t>(element), buffer.data(),
                                  ValueReadLimit);
        } catch (...) {
        }
        buffer[ValueBufferSize - 1] = '\0';
    };
    // An enhanced object keeps per-frame values, a slice thickness for one,
    // in its functional groups instead of at the top level.
    if (frame >= 0)
        readFrameGroupText(entries, hdo, frame, entry.Group, entry.Element, buffer);
    if (buffer[0] == '\0')
        readText(entry.Group, entry.Element);
    if (buffer[0] == '\0' && entry.Group == 0x0008 && entry.Element == 0x0033)
        readText(0x0008, 0x0032);
    if (buffer[0] == '\0' && entry.Group == 0x0020 && entry.Element == 0x0062)
        readText(0x0018, 0x0015);
    if (buffer[0] == '\0' && entry.Group == 0x0020 && entry.Element == 0x1041)
        readPlaneLocation(entries, hdo, frame, buffer);
    if (buffer[0] == '\0' && entry.Kind == 1 && entries.P_GetDOInt != nullptr) {
        try {
            int32_t value = 0;
            const int16_t status = entries.P_GetDOInt(hdo, static_cast<uint16_t>(entry.Group),
                                                      static_cast<uint16_t>(entry.Element), &value);
            if (status > 0) {
                const std::string text = qvnum::intText(value);
                std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
            }
        } catch (...) {
        }
    }
    return trimmed(buffer.data());
}

// The top-level element's text, empty when the dataset does not hold it.
TQVString datasetText(IQVDataset& dataset, uint16_t group, uint16_t element)
{
    const std::unique_ptr<IQVDataElement> found = dataset.getElement(QVTagAddress(group, element, 0));
    return found ? found->getString() : TQVString();
}

} // namespace

const OverlayLayout* FindOverlayLayout(const OverlayLayoutTable& table, std::string_view modality,
                                       std::string_view suffix)
{
    const TQVString lowerModality = AnsiLowerCase(modality);
    const TQVString lowerSuffix = AnsiLowerCase(suffix);
    const TQVString key = lowerModality + lowerSuffix;
    for (int32_t i = 0; i < OverlayLayoutTable::MaxLayouts; ++i) {
        const OverlayLayout& layout = table.Layouts[i];
        if (layout.Cols == 0 || layout.Rows == 0)
            break;
        const TQVString name = AnsiLowerCase(LayoutText(layout.Name));
        if (name.find(key) != TQVString::npos)
            return &layout;
        const size_t at = name.rfind(lowerSuffix);
        if (!lowerModality.empty() && at != TQVString::npos &&
            containsWord(std::string_view(name).substr(0, at), lowerModality))
            return &layout;
    }
    return nullptr;
}

TQVString FormatOverlayDate(const TQVString& text)
{
    // Eight characters that are no date ("1990/01/") stay as they are.
    if (text.size() != 8 && text.size() != 10)
        return text;
    const TQVString date = DayMonthYearOfDicomDate(text);
    return date.empty() ? text : date;
}

TQVString FormatOverlayTime(const TQVString& text)
{
    // Only a full HHMMSS text is split; a shorter one or one that already
    // holds ":" would turn into garbage such as "14:30:" or "14::3:0:".
    if (text.size() < 6 || text.find(':') != TQVString::npos)
        return text;
    return part(text, 0, 2) + ":" + part(text, 2, 2) + ":" + part(text, 4, 2);
}

TQVString FormatOverlayNumber(const TQVString& text, const QLocale& locale)
{
    bool rangeError = false;
    // Single precision: values beyond about seven significant digits are
    // rounded (123456789 shows as 123456792).
    const float x = static_cast<float>(qvnum::strtodC(text.c_str(), rangeError));
    // Text that reads as no finite number is shown as it is.
    if (!std::isfinite(x))
        return text;
    if (std::fabs(x) < 9.0e18f) {
        const int64_t n = static_cast<int64_t>(x);
        if (static_cast<float>(n) == x)
            return TQVString(qvnum::intText(n));
    }
    return FormatFloat("#,##0.0", x, locale);
}

TQVString FormatOverlayNumber(const TQVString& text)
{
    return FormatOverlayNumber(text, Application != nullptr ? Application->UserLocale() : QLocale::system());
}

TQVString OverlayLine(std::string_view label, const TQVString& value)
{
    if (label.empty())
        return value;
    return TQVString(std::string(label)) + " " + value;
}

void ComposeTextOverlay(TDataMan* store, const TextOverlaySources& sources, int32_t series, int32_t image,
                        bool print)
{
    if (store == nullptr) {
        QV_LOG(QV_LOG_ERROR, "AddOverlayInfoToStruct: no image store");
        return;
    }
    SerieBilder* serie = store->HasSerieBilder(series);
    DataChange* change = store->HasDataChange(series, image);
    if (serie == nullptr || change == nullptr) {
        OutputDebugStringA("AddOverlayInfoToStruct: image not loaded");
        return;
    }

    const tagData* header = store->GetDataStruct(series, image);
    TQVString modality = header != nullptr ? TQVString(std::string(LayoutText(header->Modality))) : TQVString();
    if (sources.IsMammography && sources.IsMammography(serie->ItemData))
        modality = "MAMMO";
    const char* suffix = print ? "_P" : "_S";
    const OverlayLayout* layout = FindOverlayLayout(sources.Layouts, modality, suffix);
    if (layout == nullptr)
        layout = FindOverlayLayout(sources.Layouts, "DEFAULT", suffix);
    if (layout == nullptr)
        return;

    std::unique_ptr<OverlayLayout>& copy = print ? change->PrintOverlay : change->ScreenOverlay;
    if (!copy)
        copy = std::make_unique<OverlayLayout>();
    OverlayLayout& target = *copy;
    std::memcpy(target.Name, layout->Name, sizeof target.Name);
    std::memcpy(target.FontName, layout->FontName, sizeof target.FontName);
    target.FontSize = layout->FontSize;
    target.Cols = layout->Cols;
    target.Rows = layout->Rows;

    const HGLOBAL hdo = store->GetHDO(series, image);
    const tagCW* window = store->GetCWStruct(series, image);
    // The texts of an enhanced object are those of the frame shown.
    const int32_t frame = HasFrameGroups(sources.Entries, hdo)
                              ? std::clamp(change->CurrentFrame.load(), 0, std::max(change->FrameCount - 1, 0))
                              : -1;
    int32_t e = 0;
    for (; e < OverlayLayout::MaxEntries; ++e) {
        const OverlayLayoutEntry& source = layout->Entries[e];
        if (source.Group == 0 || source.Element == 0)
            break;
        OverlayLayoutEntry& entry = target.Entries[e];
        entry.Column = source.Column;
        entry.Row = source.Row;
        entry.Left = source.Left;
        entry.Top = source.Top;
        // A right breast is shown mirrored: its texts of the right edge go to
        // the left edge.
        if (serie->MammoSide == 1 && entry.Column == layout->Cols) {
            entry.Column = 0;
            entry.Left = 1;
        }
        entry.Group = source.Group;
        entry.Element = source.Element;
        entry.Bold = source.Bold;
        entry.Underline = source.Underline;
        entry.Italic = source.Italic;
        entry.StrikeOut = source.StrikeOut;
        std::memcpy(entry.Label, source.Label, sizeof entry.Label);

        TQVString text = readOverlayValue(sources.Entries, hdo, frame, source);
        // A name is shown as the navigator shows it, not in its stored form.
        if (IsPersonNameElement(static_cast<uint16_t>(source.Group), static_cast<uint16_t>(source.Element)))
            text = ShownPersonName(text);
        const std::string_view format = LayoutText(source.Format);
        if (!format.empty() || source.Kind != 1) {
            if (format == "DD.MM.YYYY")
                text = FormatOverlayDate(text);
            else if (format == "HH:MM:SS")
                text = FormatOverlayTime(text);
        } else if (source.Group == 0x0028 && source.Element == 0x1050) {
            text = TQVString(WindowValueText(window != nullptr ? window->Centre : 0.0));
        } else if (source.Group == 0x0028 && source.Element == 0x1051) {
            text = TQVString(WindowValueText(window != nullptr ? window->Width : 0.0));
        } else if (!text.empty()) {
            // An absent element keeps an empty value: only the label shows.
            text = FormatOverlayNumber(text);
        }
        StoreLayoutText(entry.ValueText, OverlayLine(LayoutText(entry.Label), text), OverlayLineCharacters);
    }
    // Lines of an earlier composition with a longer layout must not show.
    for (; e < OverlayLayout::MaxEntries; ++e)
        target.Entries[e] = OverlayLayoutEntry{};

    if (PatchPatientInformationFromDB)
        PatchOverlayPatientValues(store, sources.FormatDate, series, image, print);
}

void PatchOverlayPatientValues(TDataMan* store, const DicomDateFormat& formatDate, int32_t series,
                               int32_t image, bool print)
{
    if (store == nullptr)
        return;
    DataChange* change = store->HasDataChange(series, image);
    if (change == nullptr || !change->ServerDataset)
        return;
    OverlayLayout* target = print ? change->PrintOverlay.get() : change->ScreenOverlay.get();
    if (target == nullptr)
        return;
    IQVDataset& dataset = *change->ServerDataset;

    const TQVString birthDate = datasetText(dataset, 0x0010, 0x0030);
    TQVString studyDate = datasetText(dataset, 0x0008, 0x0020);
    // The archive appends "§" and more to a study date; the character comes
    // as UTF-8 or, from a value the text conversion left alone, as its
    // Windows-1252 byte.
    size_t mark = studyDate.find('\xA7');
    if (mark != TQVString::npos) {
        if (mark > 0 && studyDate[mark - 1] == '\xC2')
            --mark;
        studyDate.resize(mark);
    }
    const TQVString studyTime = datasetText(dataset, 0x0008, 0x0030);

    struct PatchLine
    {
        uint16_t group;
        uint16_t element;
        TQVString value;
    };
    const PatchLine lines[] = {
        {0x0010, 0x0010, ShownPersonName(datasetText(dataset, 0x0010, 0x0010))},
        {0x0010, 0x0020, datasetText(dataset, 0x0010, 0x0020)},
        {0x0010, 0x0030, formatDate ? formatDate(birthDate) : birthDate},
        {0x0010, 0x0040, datasetText(dataset, 0x0010, 0x0040)},
        {0x0008, 0x1030, datasetText(dataset, 0x0008, 0x1030)},
        {0x0008, 0x0050, datasetText(dataset, 0x0008, 0x0050)},
        {0x0008, 0x0090, ShownPersonName(datasetText(dataset, 0x0008, 0x0090))},
        {0x0008, 0x0020, FormatOverlayDate(studyDate)},
        {0x0008, 0x0030, FormatOverlayTime(studyTime)},
    };

    for (int32_t e = 0; e < OverlayLayout::MaxEntries; ++e) {
        OverlayLayoutEntry& entry = target->Entries[e];
        if (entry.Group == 0 || entry.Element == 0)
            break;
        for (const PatchLine& line : lines) {
            if (line.value.empty() || entry.Group != line.group || entry.Element != line.element)
                continue;
            StoreLayoutText(entry.ValueText, OverlayLine(LayoutText(entry.Label), line.value), OverlayLineCharacters);
            break;
        }
    }
}
