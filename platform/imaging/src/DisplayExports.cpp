// The display's colour tables, the scan-line colours and the grey-level clamp
// after bitmap filters.

#include "DisplayTables.h"
#include "HdoRegistry.h"
#include "ExportGuard.h"
#include "ZirivavApi.h"

#include <dlfcn.h>

#include <fstream>
#include <map>
#include <sstream>

namespace {

// Process-wide display settings, shared by the entry points and ApplyDisplayTable. They are read
// and changed only while LibraryMutex is held.
struct DisplayState {
    std::map<int32_t, DisplayTable> Tables;  // by table number
    // May name a number that has no table; ApplyDisplayTable then leaves palettes as they are.
    int32_t Selected = -1;                   // table number, -1 none
    COLORREF TextColour = 0;
    COLORREF LineColour = 0;
    COLORREF OtherLineColour = 0;
};

DisplayState& state()
{
    // Allocated once and never deleted, so it is not destroyed with the other statics and stays
    // usable during process exit.
    static auto* s = new DisplayState();
    return *s;
}

// A relative table file lies beside the library (the program's folder).
std::string resolveBesideLibrary(const std::string& name)
{
    if (name.empty() || name.front() == '/')
        return name;
    Dl_info info{};
    // The address of a function in this library lets dladdr report the library's own path. With
    // "/opt/app/lib.so" the name "crtlutL.dat" becomes "/opt/app/crtlutL.dat".
    if (dladdr(reinterpret_cast<void*>(&P_ReadLUT), &info) != 0 && info.dli_fname != nullptr) {
        const std::string library = info.dli_fname;
        const size_t slash = library.rfind('/');
        if (slash != std::string::npos)
            return library.substr(0, slash + 1) + name;
    }
    // Without a known folder the name stays relative, to the current directory.
    return name;
}

} // namespace

bool ParseDisplayTables(const std::string& text, std::vector<DisplayTable>& tables)
{
    tables.clear();
    std::istringstream lines(text);
    std::string line;
    DisplayTable current{};
    // Counts the colours read for the current table. A table is stored only when the count is
    // exactly 256, checked at the next "LUT" line and once more at the end of the text.
    int entries = -1;   // -1: outside a table
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        // Only the first three characters are compared; the table's name is not kept.
        if (line.compare(first, 3, "LUT") == 0) {
            if (entries >= 0 && entries != 256) {
                tables.clear();
                return false;
            }
            if (entries == 256)
                tables.push_back(current);
            entries = 0;
            continue;
        }
        // Catches numbers before the first "LUT" line as well as a 257th colour, which would be
        // written past the array.
        if (entries < 0 || entries >= 256) {
            tables.clear();
            return false;
        }
        std::istringstream numbers(line);
        int r = -1, g = -1, b = -1;
        std::string extra;
        // The read into extra has to fail: a fourth item on the line makes the whole text invalid.
        if (!(numbers >> r >> g >> b) || (numbers >> extra) || r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) {
            tables.clear();
            return false;
        }
        // The file gives red, green, blue, but RGBQUAD starts with blue.
        current[size_t(entries)] = RGBQUAD{uint8_t(b), uint8_t(g), uint8_t(r), 0};
        ++entries;
    }
    // The last table has no "LUT" line after it to close it, so it is checked here.
    if (entries >= 0 && entries != 256) {
        tables.clear();
        return false;
    }
    if (entries == 256)
        tables.push_back(current);
    return !tables.empty();
}

void ApplyDisplayTable(RGBQUAD (&palette)[256])
{
    std::lock_guard<std::recursive_mutex> lock(LibraryMutex());
    const DisplayState& s = state();
    const auto found = s.Tables.find(s.Selected);
    if (found == s.Tables.end())
        return;
    // Adding half the divisor rounds to the nearest level: entry 125 gives (31875 + 125) / 250 =
    // 128, and entry 250 gives 255. Entries above 250 keep their colours.
    for (int i = 0; i <= LEAD_GREY_MAX; ++i)
        palette[i] = found->second[size_t((i * 255 + LEAD_GREY_MAX / 2) / LEAD_GREY_MAX)];
}

extern "C" {

// Stores the file's tables under consecutive numbers from the given one, replacing those already
// there, and returns how many were read. Three tables read with number 1 become 1, 2 and 3. A file
// that fails to parse changes nothing.
int16_t P_ReadLUT(int32_t number, const char* fileName)
try {
    if (fileName == nullptr || *fileName == '\0')
        return ZV_ERR_ARGUMENT;
    std::ifstream file(resolveBesideLibrary(fileName), std::ios::binary);
    if (!file)
        return ZV_ERR_FILE;
    std::string text;
    char buffer[4096];
    // The last, short block makes read fail but still has a gcount, hence the second condition.
    while (file.read(buffer, sizeof(buffer)) || file.gcount() > 0) {
        text.append(buffer, size_t(file.gcount()));
        if (text.size() > (1u << 20))
            return ZV_ERR_FILE;
    }
    std::vector<DisplayTable> tables;
    if (!ParseDisplayTables(text, tables))
        return ZV_ERR_FILE;
    std::lock_guard<std::recursive_mutex> lock(LibraryMutex());
    for (size_t i = 0; i < tables.size(); ++i)
        state().Tables[number + static_cast<int32_t>(i)] = tables[i];
    return static_cast<int16_t>(tables.size());
} catch (...) {
    return CurrentExceptionStatus();
}

int16_t P_SetLUTIndex(int32_t index, int32_t /*reserved*/)
try {
    std::lock_guard<std::recursive_mutex> lock(LibraryMutex());
    DisplayState& s = state();
    // The index counts from 0 and table numbers from 1, so index 0 selects table 1. The selection
    // is kept even when ZV_ERR_ABSENT is returned, and takes effect once a table of that number is
    // read.
    s.Selected = index + 1;
    return s.Tables.count(s.Selected) != 0 ? ZV_OK : ZV_ERR_ABSENT;
} catch (...) {
    return CurrentExceptionStatus();
}

int16_t P_SetDefaultColors(COLORREF textColour, COLORREF lineColour, COLORREF otherLineColour)
try {
    std::lock_guard<std::recursive_mutex> lock(LibraryMutex());
    DisplayState& s = state();
    s.TextColour = textColour;
    s.LineColour = lineColour;
    s.OtherLineColour = otherLineColour;
    return ZV_OK;
} catch (...) {
    return CurrentExceptionStatus();
}

// Lowers pixel values above the level to the level: with 250, the values 251 to 255 become 250.
// Bitmaps of other depths are left unchanged and count as success.
int16_t P_NormalizeColors(pBITMAPHANDLE bitmap, int32_t level)
try {
    if (bitmap == nullptr || !bitmap->IsAllocated())
        return ZV_ERR_ARGUMENT;
    if (bitmap->BitsPerPixel != 8)
        return ZV_OK;
    const uint8_t top = static_cast<uint8_t>(std::clamp(level, 0, 255));
    for (uint8_t& value : bitmap->Data) {
        if (value > top)
            value = top;
    }
    return ZV_OK;
} catch (...) {
    return CurrentExceptionStatus();
}

} // extern "C"
