// The values of one frame of an enhanced object from its functional groups.

#include "FrameGroups.h"

#include "ImageStoreRecords.h"
#include "QVNumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// The two sequences of functional groups: one item per frame, and the one
// item all frames share.
constexpr uint16_t FunctionalGroupsGroup = 0x5200;
constexpr uint16_t PerFrameGroups = 0x9230;
constexpr uint16_t SharedGroups = 0x9229;

// Values are read into a buffer of this size.
constexpr int32_t TextLimit = 1024;

// The group and element halves of a DICOM tag; a plain aggregate, so the tables below can be
// constexpr and callers can pass a tag in braces.
struct Tag
{
    uint16_t Group;
    uint16_t Element;
};

constexpr Tag PixelMeasures{0x0028, 0x9110};
constexpr Tag PlanePosition{0x0020, 0x9113};
constexpr Tag PlaneOrientation{0x0020, 0x9116};
constexpr Tag PixelValueTransformation{0x0028, 0x9145};

// The macros whose values stand at the top level of a plain image: pixel
// measures, plane position and orientation, frame content, MR timing and
// echo, CT acquisition, table, reconstruction, exposure and X-ray details,
// the frame's window and its rescale.
constexpr Tag Macros[] = {
    PixelMeasures,   PlanePosition,   PlaneOrientation, {0x0020, 0x9111}, {0x0018, 0x9112},
    {0x0018, 0x9114}, {0x0018, 0x9301}, {0x0018, 0x9302}, {0x0018, 0x9304}, {0x0018, 0x9314},
    {0x0018, 0x9321}, {0x0018, 0x9325}, {0x0028, 0x9132}, PixelValueTransformation,
};

// A plain image's element that an enhanced object keeps under another tag:
// the echo time is the MR Echo's Effective Echo Time.
struct Renamed
{
    // Plain is the tag a caller asks for; Macro and Element are where the groups keep that value.
    Tag Plain;
    Tag Macro;
    Tag Element;
};
constexpr Renamed RenamedElements[] = {
    {{0x0018, 0x0081}, {0x0018, 0x9114}, {0x0018, 0x9082}},
};

// Reads the one value at a library path. Null entry, null object, negative result, exception and
// empty value all come back as false, which lets FrameGroupValue go on to the shared groups.
bool readPath(const TImagingEntries& entries, HGLOBAL hdo, const char* path, std::string& text)
{
    if (entries.P_GetDOStringSq == nullptr || hdo == nullptr)
        return false;
    std::vector<char> buffer(TextLimit, '\0');
    try {
        if (entries.P_GetDOStringSq(hdo, path, buffer.data(), TextLimit) < 0)
            return false;
    } catch (...) {
        // A value the library cannot read is one the groups do not give.
        return false;
    }
    // Ends the text even if the library filled the buffer to its last byte.
    buffer[TextLimit - 1] = '\0';
    text = buffer.data();
    return !text.empty();
}

// The decimal values of a multi-valued text ("1\2\3"); fewer when the text
// holds fewer.
std::vector<double> decimals(const std::string& text)
{
    std::vector<double> values;
    size_t begin = 0;
    // The bound includes text.size(), so an empty last part is still looked at and ends the list
    // below. For "1\2\3" begin runs 0, 2, 4 and then 6, past the size of 5.
    while (begin <= text.size()) {
        const size_t end = std::min(text.find('\\', begin), text.size());
        const std::string part = text.substr(begin, end - begin);
        bool rangeError = false;
        size_t consumed = 0;
        const double value = qvnum::strtodC(part.c_str(), rangeError, &consumed);
        // Stops at the first part that is no finite number instead of skipping it, since later
        // values would move into the wrong place: "1\x\3" gives one value, not two.
        if (consumed == 0 || rangeError || !std::isfinite(value))
            break;
        values.push_back(value);
        begin = end + 1;
    }
    return values;
}

// Here count is the least number of values wanted, not an exact one. With fewer, values has still
// been replaced, so callers use it only after true.
bool frameDecimals(const TImagingEntries& entries, HGLOBAL hdo, int32_t frame, Tag macro, Tag element,
                   size_t count, std::vector<double>& values)
{
    std::string text;
    if (!FrameGroupValue(entries, hdo, frame, macro.Group, macro.Element, element.Group, element.Element, text))
        return false;
    values = decimals(text);
    return values.size() >= count;
}

} // namespace

bool HasFrameGroups(const TImagingEntries& entries, HGLOBAL hdo)
{
    if (hdo == nullptr || entries.P_GetDOSeq == nullptr)
        return false;
    // One item in either sequence is enough, as an object may keep its values in just one of them.
    for (const uint16_t element : {PerFrameGroups, SharedGroups}) {
        int32_t items = 0;
        try {
            if (entries.P_GetDOSeq(hdo, FunctionalGroupsGroup, element, &items) > 0 && items > 0)
                return true;
        } catch (...) {
            // An object the library cannot read has no groups to follow.
            return false;
        }
    }
    return false;
}

bool FrameGroupValue(const TImagingEntries& entries, HGLOBAL hdo, int32_t frame, uint16_t macroGroup,
                     uint16_t macroElement, uint16_t group, uint16_t element, std::string& text)
{
    // Refused before the shared item is tried, so a negative frame gets no value at all.
    if (frame < 0)
        return false;
    char path[96];
    // Each path step is group, element and item index, the frame serving as zero-based item index.
    // The echo time of frame 4 is at "5200,9230,4/0018,9114,0/0018,9082,-1". The longest path,
    // with a ten-digit frame, takes 45 characters.
    std::snprintf(path, sizeof path, "%04x,%04x,%d/%04x,%04x,0/%04x,%04x,-1", FunctionalGroupsGroup, PerFrameGroups,
                  static_cast<int>(frame), macroGroup, macroElement, group, element);
    if (readPath(entries, hdo, path, text))
        return true;
    // The shared sequence is read at item 0 whatever the frame.
    std::snprintf(path, sizeof path, "%04x,%04x,0/%04x,%04x,0/%04x,%04x,-1", FunctionalGroupsGroup, SharedGroups,
                  macroGroup, macroElement, group, element);
    return readPath(entries, hdo, path, text);
}

bool FrameGroupText(const TImagingEntries& entries, HGLOBAL hdo, int32_t frame, uint16_t group, uint16_t element,
                    std::string& text)
{
    // A renamed element is looked up in its one macro and the answer is final: a request for
    // 0018,0081 reads 0018,9082 and does not go through the Macros table.
    for (const Renamed& renamed : RenamedElements)
        if (renamed.Plain.Group == group && renamed.Plain.Element == element)
            return FrameGroupValue(entries, hdo, frame, renamed.Macro.Group, renamed.Macro.Element,
                                   renamed.Element.Group, renamed.Element.Element, text);
    // The first macro that gives a non-empty value wins, so the order of the table matters if two
    // hold the same element. An element found nowhere costs two reads for each of the 14 macros.
    for (const Tag& macro : Macros)
        if (FrameGroupValue(entries, hdo, frame, macro.Group, macro.Element, group, element, text))
            return true;
    return false;
}

bool FrameGroupRescale(const TImagingEntries& entries, HGLOBAL hdo, int32_t frame, float& slope, float& intercept)
{
    std::vector<double> s;
    std::vector<double> i;
    // Both values go into locals first, so a slope without an intercept leaves the caller's pair
    // as it was.
    if (!frameDecimals(entries, hdo, frame, PixelValueTransformation, {0x0028, 0x1053}, 1, s) ||
        !frameDecimals(entries, hdo, frame, PixelValueTransformation, {0x0028, 0x1052}, 1, i))
        return false;
    // A slope of zero would turn every pixel into the intercept; 1 keeps the stored differences.
    slope = s[0] == 0.0 ? 1.0f : static_cast<float>(s[0]);
    intercept = static_cast<float>(i[0]);
    return true;
}

// Position, orientation and spacing are read independently, each with its own flag; a part that is
// missing or too short keeps its zeros and does not hold up the others.
FrameGeometry ReadFrameGeometry(const TImagingEntries& entries, HGLOBAL hdo, int32_t frame)
{
    FrameGeometry g;
    std::vector<double> v;
    if (frameDecimals(entries, hdo, frame, PlanePosition, {0x0020, 0x0032}, 3, v)) {
        g.HasPosition = true;
        for (int k = 0; k < 3; ++k)
            g.Position[k] = static_cast<float>(v[k]);
    }
    // Six values in one text: "1\0\0\0\1\0" gives the row direction 1,0,0 and the column direction
    // 0,1,0.
    if (frameDecimals(entries, hdo, frame, PlaneOrientation, {0x0020, 0x0037}, 6, v)) {
        g.HasOrientation = true;
        for (int k = 0; k < 3; ++k) {
            g.RowCosines[k] = static_cast<float>(v[k]);
            g.ColumnCosines[k] = static_cast<float>(v[3 + k]);
        }
    }
    // A zero spacing counts as not given, and a negative one loses its sign. The first value is
    // the distance between rows, the second between columns.
    if (frameDecimals(entries, hdo, frame, PixelMeasures, {0x0028, 0x0030}, 2, v) && v[0] != 0.0 && v[1] != 0.0) {
        g.HasSpacing = true;
        g.RowSpacing = static_cast<float>(std::fabs(v[0]));
        g.ColumnSpacing = static_cast<float>(std::fabs(v[1]));
    }
    return g;
}

bool PlaneLocation(const float position[3], const float rowCosines[3], const float columnCosines[3],
                   double& location)
{
    const double r[3] = {rowCosines[0], rowCosines[1], rowCosines[2]};
    const double c[3] = {columnCosines[0], columnCosines[1], columnCosines[2]};
    const double normal[3] = {r[1] * c[2] - r[2] * c[1], r[2] * c[0] - r[0] * c[2], r[0] * c[1] - r[1] * c[0]};
    const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    // Written as a negated comparison so that a NaN length is refused too.
    if (!(length > 1e-6))
        return false;   // the cosines are absent or not two directions
    // Dividing by the length allows for cosines that are not exactly unit vectors. Rows along
    // 1,0,0 and columns along 0,1,0 have the normal 0,0,1, so position 10,20,30 lies at 30.
    location = (position[0] * normal[0] + position[1] * normal[1] + position[2] * normal[2]) / length;
    return true;
}

bool TakeFrameGeometry(const TImagingEntries& entries, HGLOBAL hdo, int32_t frame, DataChange& change)
{
    const FrameGeometry g = ReadFrameGeometry(entries, hdo, frame);
    // Set before the early return, so the record names this frame even when its groups give no
    // geometry.
    change.GroupsFrame = frame;
    if (!g.HasPosition && !g.HasOrientation && !g.HasSpacing)
        return false;
    if (g.HasPosition)
        for (int k = 0; k < 3; ++k)
            change.ImagePosition[k] = g.Position[k];
    if (g.HasOrientation)
        for (int k = 0; k < 3; ++k) {
            change.RowCosines[k] = g.RowCosines[k];
            change.ColumnCosines[k] = g.ColumnCosines[k];
        }
    if (g.HasSpacing) {
        change.RowSpacing = g.RowSpacing;
        change.ColumnSpacing = g.ColumnSpacing;
        // The single PixelSpacing takes the row spacing, and the flag is cleared because the value
        // now comes from the groups.
        change.PixelSpacing = g.RowSpacing;
        change.SpacingFromImager = false;
    }
    double location = 0.0;
    // Works from the record's cosines, not those of g, so a frame with only a position is placed
    // along the orientation the record already has. It must therefore follow the copies above.
    // Without a position or a plane, SliceLocation stays as it was.
    if (g.HasPosition && PlaneLocation(change.ImagePosition, change.RowCosines, change.ColumnCosines, location))
        change.SliceLocation = location;
    return true;
}
