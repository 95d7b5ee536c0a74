#pragma once
// Index files made from bytes, small or large as a test asks: DICOMDIRs whose
// records nest or spread as far as wanted, catalogues and content.inv files
// of many rows, and the damaged forms a medium may carry by accident or on
// purpose. Shared by the import's tests, its benchmarks and the maker of the
// fuzz entries' seeds, so it needs nothing but the standard library.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace hostile {

// One directory record: its type, its further elements (tag, VR, value) and
// the records (indices into the list, -1 for none) it links to.
struct DirRecord {
    std::string type;
    std::vector<std::pair<uint32_t, std::pair<std::string, std::string>>> values;
    int next = -1;
    int lower = -1;
};

namespace detail {

inline void Put16(std::string& out, uint16_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

inline void Put32(std::string& out, uint32_t v)
{
    Put16(out, static_cast<uint16_t>(v & 0xFFFF));
    Put16(out, static_cast<uint16_t>(v >> 16));
}

inline std::string Padded(std::string value, char pad)
{
    if (value.size() % 2 != 0)
        value += pad;
    return value;
}

// An element of explicit VR little endian with a short length (text VRs, UL, US).
inline void Element(std::string& out, uint32_t tag, const char* vr, const std::string& value)
{
    Put16(out, static_cast<uint16_t>(tag >> 16));
    Put16(out, static_cast<uint16_t>(tag & 0xFFFF));
    out += vr;
    Put16(out, static_cast<uint16_t>(value.size()));
    out += value;
}

inline std::string Uint32Value(uint32_t v)
{
    std::string out;
    Put32(out, v);
    return out;
}

inline std::string Uint16Value(uint16_t v)
{
    std::string out;
    Put16(out, v);
    return out;
}

// The item of a record with its links as offsets.
inline std::string Item(const DirRecord& record, uint32_t next, uint32_t lower)
{
    std::string body;
    Element(body, 0x00041400, "UL", Uint32Value(next));
    Element(body, 0x00041410, "US", Uint16Value(0xFFFF));
    Element(body, 0x00041420, "UL", Uint32Value(lower));
    Element(body, 0x00041430, "CS", Padded(record.type, ' '));
    for (const auto& [tag, value] : record.values)
        Element(body, tag, value.first.c_str(), Padded(value.second, value.first == "UI" ? '\0' : ' '));
    std::string item;
    Put16(item, 0xFFFE);
    Put16(item, 0xE000);
    Put32(item, static_cast<uint32_t>(body.size()));
    return item + body;
}

} // namespace detail

// A DICOMDIR file of the records (the first one the root's first record),
// in explicit VR little endian, offsets counted from the file's first byte.
inline std::string DicomDirBytes(const std::vector<DirRecord>& records)
{
    using namespace detail;
    std::string meta;
    // (0002,0001) OB: explicit VR with the long length form.
    Put16(meta, 0x0002);
    Put16(meta, 0x0001);
    meta += "OB";
    Put16(meta, 0);
    Put32(meta, 2);
    meta += std::string("\0\1", 2);
    Element(meta, 0x00020002, "UI", Padded("1.2.840.10008.1.3.10", '\0'));
    Element(meta, 0x00020003, "UI", Padded("2.25.145", '\0'));
    Element(meta, 0x00020010, "UI", Padded("1.2.840.10008.1.2.1", '\0'));
    std::string file(128, '\0');
    file += "DICM";
    Element(file, 0x00020000, "UL", Uint32Value(static_cast<uint32_t>(meta.size())));
    file += meta;

    // Every item's size does not depend on the offsets, so they are known
    // before the items are written.
    std::string head;
    Element(head, 0x00041130, "CS", "");
    const size_t firstAt = file.size() + head.size() + 12 + 12 + 10 + 12;
    std::vector<uint32_t> offsets(records.size());
    size_t at = firstAt;
    for (size_t i = 0; i < records.size(); ++i) {
        offsets[i] = static_cast<uint32_t>(at);
        at += Item(records[i], 0, 0).size();
    }
    const auto offset = [&](int index) { return index >= 0 ? offsets[static_cast<size_t>(index)] : 0u; };
    file += head;
    Element(file, 0x00041200, "UL", Uint32Value(records.empty() ? 0 : offsets.front()));
    Element(file, 0x00041202, "UL", Uint32Value(records.empty() ? 0 : offsets.front()));
    Element(file, 0x00041212, "US", Uint16Value(0));
    // (0004,1220) SQ of undefined length.
    Put16(file, 0x0004);
    Put16(file, 0x1220);
    file += "SQ";
    Put16(file, 0);
    Put32(file, 0xFFFFFFFF);
    for (const DirRecord& record : records)
        file += Item(record, offset(record.next), offset(record.lower));
    Put16(file, 0xFFFE);
    Put16(file, 0xE0DD);
    Put32(file, 0);
    return file;
}

// Records each the only one below the one before, `depth` levels.
inline std::string NestedDicomDir(int depth)
{
    std::vector<DirRecord> records(static_cast<size_t>(depth));
    for (int i = 0; i < depth; ++i) {
        records[static_cast<size_t>(i)].type = i == 0 ? "PATIENT" : "PRIVATE";
        records[static_cast<size_t>(i)].lower = i + 1 < depth ? i + 1 : -1;
    }
    return DicomDirBytes(records);
}

// A patient whose study's next record is the study itself: a loop.
inline std::string LoopingDicomDir()
{
    return DicomDirBytes({{"PATIENT", {{0x00100010, {"PN", "LOOP^P"}}}, -1, 1}, {"STUDY", {}, 1, 2},
                          {"SERIES", {}, -1, 3}, {"IMAGE", {{0x00041500, {"CS", "IMG\\I1"}}}, -1, -1}});
}

// One patient whose name holds CR LF, with one image.
inline std::string DicomDirNameWithLineBreak()
{
    return DicomDirBytes({{"PATIENT", {{0x00100010, {"PN", "ZEILE^EINS\r\nZEILE^ZWEI"}}}, -1, 1},
                          {"STUDY", {{0x0020000D, {"UI", "2.25.1"}}}, -1, 2},
                          {"SERIES", {{0x00080060, {"CS", "CT"}}}, -1, 3},
                          {"IMAGE", {{0x00041500, {"CS", "IMG\\I1"}}}, -1, -1}});
}

// Where the root's first-record offset of a DICOMDIR points.
enum class RootOffset
{
    PastTheEnd,
    IntoThePreamble,
    IntoARecord,
    AtTheSequence,
};

// A one-patient DICOMDIR whose root offset points where no record is.
inline std::string DicomDirWithRootOffset(RootOffset where)
{
    std::string file = DicomDirBytes({{"PATIENT", {{0x00100010, {"PN", "OFFSET^P"}}}, -1, 1},
                                       {"STUDY", {{0x0020000D, {"UI", "2.25.7"}}}, -1, 2},
                                       {"SERIES", {{0x00080060, {"CS", "CT"}}}, -1, 3},
                                       {"IMAGE", {{0x00041500, {"CS", "IMG\\I1"}}}, -1, -1}});
    // (0004,1200) UL and (0004,1220) SQ as the maker writes them.
    const size_t root = file.find(std::string("\x04\x00\x00\x12UL", 6));
    const size_t sequence = file.find(std::string("\x04\x00\x20\x12SQ", 6));
    const size_t firstRecord = sequence + 12;
    uint32_t offset = 0;
    switch (where) {
    case RootOffset::PastTheEnd:
        offset = static_cast<uint32_t>(file.size() + 1000);
        break;
    case RootOffset::IntoThePreamble:
        offset = 64;
        break;
    case RootOffset::IntoARecord:
        offset = static_cast<uint32_t>(firstRecord + 20);
        break;
    case RootOffset::AtTheSequence:
        offset = static_cast<uint32_t>(sequence);
        break;
    }
    for (size_t i = 0; i < 4; ++i)
        file[root + 8 + i] = static_cast<char>((offset >> (8 * i)) & 0xFF);
    return file;
}

// `patients` patients, each with one study, one series and one image.
inline std::string WideDicomDir(int patients)
{
    std::vector<DirRecord> records;
    records.reserve(static_cast<size_t>(patients) * 4);
    for (int p = 0; p < patients; ++p) {
        const int first = static_cast<int>(records.size());
        const std::string n = std::to_string(p);
        records.push_back({"PATIENT", {{0x00100010, {"PN", "HOSTILE^P" + n}}, {0x00100020, {"LO", "ID" + n}}},
                           p + 1 < patients ? first + 4 : -1, first + 1});
        records.push_back({"STUDY", {{0x0020000D, {"UI", "2.25." + std::to_string(p + 1)}}}, -1, first + 2});
        records.push_back({"SERIES", {{0x00080060, {"CS", "CT"}}, {0x00200011, {"IS", "1"}}}, -1, first + 3});
        records.push_back({"IMAGE", {{0x00041500, {"CS", "IMG\\I" + n}}, {0x00200013, {"IS", "1"}}}, -1, -1});
    }
    return DicomDirBytes(records);
}

// A catalogue of `patients` patients with `studies` studies of `series`
// series of one file each.
inline std::string CatalogueText(int patients, int studies, int series)
{
    std::string text = "<Catalogue>";
    for (int p = 0; p < patients; ++p) {
        const std::string n = std::to_string(p);
        text += "<Patient><FamilyName>Hostile" + n + "</FamilyName><GivenName>G</GivenName>"
                "<BirthDate>19700101</BirthDate><PatID>ID" + n + "</PatID><Sex>F</Sex>";
        for (int s = 0; s < studies; ++s) {
            text += "<Study><StudyDate>20200101</StudyDate><Modality>CT</Modality>";
            for (int r = 0; r < series; ++r)
                text += "<Series><SeriesNr>" + std::to_string(r + 1) + "</SeriesNr><Files>IM" + n + "_" +
                        std::to_string(s) + "_" + std::to_string(r) + "(1.2)</Files></Series>";
            text += "</Study>";
        }
        text += "</Patient>";
    }
    return text + "</Catalogue>";
}

// A catalogue whose one patient holds elements nested `depth` deep.
inline std::string NestedCatalogue(int depth)
{
    std::string text = "<Catalogue><Patient><FamilyName>Deep</FamilyName>";
    for (int i = 0; i < depth; ++i)
        text += "<Study>";
    for (int i = 0; i < depth; ++i)
        text += "</Study>";
    return text + "</Patient></Catalogue>";
}

// One image row of content.inv (18 fields) of the patient and series.
inline std::string ContentInvRowText(int patient, int series, const std::string& name)
{
    const std::string p = std::to_string(patient);
    return name + ";;;ID" + p + ";;;01.01.2020\xA7" "2.25." + p + ";;;" + std::to_string(series) +
           ";;;1;;;IM" + p + "_" + std::to_string(series) + ";;;19700101;;;CT;;;F;;;Thorax;;;2.25." + p + "." +
           std::to_string(series) + ".1;;;Serie;;;0;;;2.25." + p + "." + std::to_string(series) +
           ";;;1;;;16;;;64;;;64";
}

// content.inv of `patients` patients with `series` series of one image each.
inline std::string ContentInvText(int patients, int series)
{
    std::string text = std::to_string(patients * series);
    for (int p = 0; p < patients; ++p)
        for (int s = 1; s <= series; ++s)
            text += "\r\n" + ContentInvRowText(p, s, "Hostile^" + std::to_string(p));
    return text;
}

// content.inv whose one row is longer than any row can be.
inline std::string ContentInvLongLine(size_t length = 80 * 1024)
{
    return "1\r\n" + std::string(length, 'A');
}

// content.inv whose first line is no number.
inline std::string ContentInvCountNotANumber()
{
    return "drei\r\n" + ContentInvRowText(1, 1, "Hostile^1");
}

} // namespace hostile
