/*
 * Reads the headers of all DICOM files below a folder into database tables and offers those tables
 * as views whose columns are named by tag. CreateIndexTables has to run first: it makes the
 * tables, the views and the routes that lead from the tags of a request to a view. BuildIndex then
 * gathers the rows in memory, numbers patients, studies and series through Numbering, and replaces
 * the stored rows in one transaction. The numbers are kept in a table of their own, so a series or
 * study is known by the same number after every new run.
 */
#include "ZazIndex.h"

#include "Cp1252.h"
#include "ZazDatabase.h"
#include "ZazSettingsRoutes.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>

namespace zaz {

namespace fs = std::filesystem;

namespace {

// Study columns the index fills; PreventDelete and the archive columns are
// written by clients and commands and survive every new start.
const char* const kStudyColumns[] = {
    "PatientNumber INTEGER", "UID TEXT",         "StudyDate TEXT",
    "StudyTime TEXT",        "Accession TEXT",   "Referring TEXT",
    "Description TEXT",      "ArchiveStatus INTEGER DEFAULT 0", "DiscNumber TEXT DEFAULT ''",
    "DiscStatus TEXT DEFAULT ''",
};

// Run at every start, so an existing table is left as it is, with its rows and its columns.
// BuildIndex fills ZazPatient, ZazSeries and ZazImage without naming columns: their order here
// must match the order of the values there.
const char* const kIndexTables[] = {
    "CREATE TABLE IF NOT EXISTS ZazUidNumber (Kind TEXT, UID TEXT, Number INTEGER, PRIMARY KEY (Kind, UID))",
    "CREATE TABLE IF NOT EXISTS ZazPatient (Number INTEGER PRIMARY KEY, PatientID TEXT, Name TEXT, BirthDate TEXT, "
    "Sex TEXT, Family TEXT, Given TEXT, Middle TEXT, Prefix TEXT, Suffix TEXT)",
    "CREATE TABLE IF NOT EXISTS ZazSeries (Number INTEGER PRIMARY KEY, Study INTEGER, UID TEXT, Modality TEXT, "
    "Description TEXT, SeriesNumber TEXT, SopClass TEXT, ImageCount INTEGER, FirstFile TEXT)",
    "CREATE TABLE IF NOT EXISTS ZazImage (Series INTEGER, Ordinal INTEGER, Folder TEXT, FileName TEXT, "
    "SopClass TEXT, SopInstance TEXT, InstanceNumber TEXT, PosX TEXT, PosY TEXT, PosZ TEXT, RowX TEXT, RowY TEXT, "
    "RowZ TEXT, ColX TEXT, ColY TEXT, ColZ TEXT, SpacingA TEXT, SpacingB TEXT, Columns TEXT, Rows TEXT, "
    "Bits TEXT, Frames TEXT, SliceLocation TEXT)",
    "CREATE INDEX IF NOT EXISTS ZazImageSeries ON ZazImage (Series)",
    "CREATE TABLE IF NOT EXISTS ZazQueryRoute (Priority INTEGER PRIMARY KEY, Tags TEXT, View TEXT)",
    // The written reports of the information system, by accession number;
    // filled by the tests (the index has no source for them).
    "CREATE TABLE IF NOT EXISTS ZazReport (Accession TEXT, Body TEXT, ReportDate TEXT, Format TEXT, "
    "Text TEXT, Family TEXT, Given TEXT, BirthDate TEXT, Version TEXT)",
    // The worklists of the users and their entries (study numbers, answered
    // in the order they were stored); filled by the tests.
    "CREATE TABLE IF NOT EXISTS ZazWorklist (ID INTEGER PRIMARY KEY, Name TEXT, Info TEXT DEFAULT '')",
    "CREATE TABLE IF NOT EXISTS ZazWorklistEntry (List INTEGER, Study INTEGER, Info TEXT DEFAULT '')",
};

// The columns of a series row, named by tag.
const char* const kSeriesColumns =
    "p.Number AS \"9913,1031\", s.ID AS \"9913,1032\", r.Number AS \"9913,1033\", "
    "s.StudyDate AS \"0008,0020\", s.StudyTime AS \"0008,0030\", s.Accession AS \"0008,0050\", "
    "r.Modality AS \"0008,0060\", s.Referring AS \"0008,0090\", s.Description AS \"0008,1030\", "
    "r.Description AS \"0008,103E\", p.Name AS \"0010,0010\", p.PatientID AS \"0010,0020\", "
    "p.BirthDate AS \"0010,0030\", p.Sex AS \"0010,0040\", s.UID AS \"0020,000D\", r.UID AS \"0020,000E\", "
    "r.SeriesNumber AS \"0020,0011\", '0' AS \"9911,10AC\", r.ImageCount AS \"9911,10AD\", "
    "'.zaz_thumbs\\' || r.Number || '.bmp' AS \"9911,10B0\", '0' AS \"9911,10B2\", '0' AS \"9911,10B3\", "
    "r.Number || '.bmp' AS \"9911,10B5\", '.zaz_thumbs' AS \"9911,10B6\", p.Family AS \"9911,10C1\", "
    "p.Given AS \"9911,10C2\", p.Middle AS \"9911,10C3\", p.Prefix AS \"9911,10C4\", p.Suffix AS \"9911,10C5\", "
    "s.ArchiveStatus AS \"9911,10DD\", r.SopClass AS \"9913,10E9\" ";

// Gives the aliases r, s and p that the column lists rely on. These are inner joins, so a series
// whose study or patient row is gone yields no row.
const char* const kSeriesFrom =
    "FROM ZazSeries r JOIN DcmStudy s ON s.ID = r.Study JOIN ZazPatient p ON p.Number = s.PatientNumber ";

// Begins with a comma because it is appended to kSeriesColumns, and needs the extra join of
// ZazImage as i. For a study with ArchiveStatus 2 the file name is answered as empty while the
// folder stays.
const char* const kImageColumns =
    ", i.Folder AS \"3333,1003\", CASE WHEN s.ArchiveStatus = 2 THEN '' ELSE i.FileName END AS \"3333,1004\", "
    "i.SopClass AS \"0008,0016\", i.SopInstance AS \"0008,0018\", i.InstanceNumber AS \"0020,0013\", "
    "i.PosX AS \"9911,10A0\", i.PosY AS \"9911,10A1\", i.PosZ AS \"9911,10A2\", i.RowX AS \"9911,10A3\", "
    "i.RowY AS \"9911,10A4\", i.RowZ AS \"9911,10A5\", i.ColX AS \"9911,10A6\", i.ColY AS \"9911,10A7\", "
    "i.ColZ AS \"9911,10A8\", i.SpacingA AS \"9911,10A9\", i.SpacingB AS \"9911,10AA\", '0' AS \"9911,10AB\", "
    "i.Columns AS \"9911,10AE\", i.Rows AS \"9911,10AF\", i.SliceLocation AS \"9911,10B1\", "
    "i.Frames AS \"9911,10B8\", i.Bits AS \"9911,10BA\", s.DiscNumber AS \"9913,1071\", "
    "s.DiscStatus AS \"9913,1072\" ";

// Turns the message that run() returns into an exception, so that BuildIndex can roll back from
// one place. The message quotes at most 120 characters of the statement and none of its
// parameters.
void must(ZazDatabase& database, const std::string& statement, const std::vector<std::string>& parameters = {})
{
    const std::string error = database.run(statement, parameters);
    if (!error.empty())
        throw std::runtime_error(error + " in: " + statement.substr(0, 120));
}

// Filled by position in BuildIndex, like the other row types: a field moved here would silently
// take another field's text.
struct PatientRow {
    std::string id, name, birthDate, sex;
};
// `patient` is the number given out by Numbering, not the patient ID of the file.
struct StudyRow {
    int64_t patient = 0;
    std::string uid, date, time, accession, referring, description;
};
// Everything but `images` comes from the first file of the series in path order; `images` counts
// up with every file. `firstFile` is relative to the root.
struct SeriesRow {
    int64_t study = 0;
    std::string uid, modality, description, number, sopClass, firstFile;
    int64_t images = 0;
};
// `values` holds 21 texts, which together with Series and Ordinal fill the 23 columns of ZazImage.
struct ImageRow {
    int64_t series = 0;
    std::vector<std::string> values; // Folder .. SliceLocation
};

// The numbers of one kind of UID: the database's, then new ones after the highest.
class Numbering
{
public:
    // Loads the numbers that earlier runs gave out for this kind. Each kind counts on its own, so
    // a study and a series may both have number 1.
    Numbering(ZazDatabase& database, std::string kind) : m_database(database), m_kind(std::move(kind))
    {
        std::vector<std::vector<std::string>> rows;
        database.run("SELECT UID, Number FROM ZazUidNumber WHERE Kind = ?", {m_kind}, &rows);
        for (const auto& row : rows) {
            const int64_t number = std::stoll(row[1]);
            m_numbers[row[0]] = number;
            // New numbers follow the highest one, and gaps are not filled: after 1, 2 and 5 the
            // next is 6. With no rows the first number is 1.
            m_highest = std::max(m_highest, number);
        }
    }
    // The number of a UID, given to it when it is new.
    std::pair<int64_t, bool> numberOf(const std::string& uid)
    {
        // A known UID costs no statement; the flag in the result tells whether the number is new.
        if (auto it = m_numbers.find(uid); it != m_numbers.end())
            return {it->second, false};
        const int64_t number = ++m_highest;
        m_numbers[uid] = number;
        // Stored at once, within the transaction BuildIndex has open, so a rollback takes the new
        // number back together with the rows that use it.
        must(m_database, "INSERT INTO ZazUidNumber (Kind, UID, Number) VALUES (?, ?, ?)",
             {m_kind, uid, std::to_string(number)});
        return {number, true};
    }

private:
    // Held by reference, so the database must outlive the object.
    ZazDatabase& m_database;
    std::string m_kind;
    // Key is the text handed to numberOf(): a UID for studies and series, ID and name joined for
    // patients.
    std::map<std::string, int64_t> m_numbers;
    int64_t m_highest = 0;
};

// Reads the texts of one file: UTF-8 after its character set, or Windows-1252
// bytes when it names none.
class HeaderReader
{
public:
    // Converts the whole dataset in place, so it must come before any text is read. When the
    // conversion fails, `problem` is set, the flag stays false and the texts are read as
    // Windows-1252; the file can still be indexed.
    HeaderReader(DcmDataset& dataset, std::string& problem) : m_dataset(dataset)
    {
        OFString charset;
        if (dataset.findAndGetOFStringArray(DCM_SpecificCharacterSet, charset).good() && !charset.empty()) {
            const OFCondition converted = dataset.convertToUTF8();
            if (converted.good())
                m_utf8 = true;
            else
                problem = std::string("character set ") + charset.c_str() + ": " + converted.text();
        }
    }
    std::string text(const DcmTagKey& key) const
    {
        // Fetches all values of an element joined by backslashes, where part() takes a single one.
        // A missing element gives an empty text.
        OFString value;
        if (m_dataset.findAndGetOFStringArray(key, value).bad())
            return {};
        return m_utf8 ? std::string(value.c_str()) : Cp1252ToUtf8(value.c_str());
    }
    std::string part(const DcmTagKey& key, unsigned long index) const
    {
        // One value of a multi-valued element: index 2 of "1\2\3" gives "3". It is used for
        // decimal numbers, which are plain ASCII and need no conversion.
        OFString value;
        if (m_dataset.findAndGetOFString(key, value, index).bad())
            return {};
        return value.c_str();
    }
    std::string number(const DcmTagKey& key) const
    {
        // For elements stored as binary 16-bit numbers. A missing one gives an empty text, which
        // stays distinct from a real 0.
        Uint16 value = 0;
        if (m_dataset.findAndGetUint16(key, value).bad())
            return {};
        return std::to_string(value);
    }

private:
    DcmDataset& m_dataset;
    bool m_utf8 = false;
};

// The five parts of the alphabetic group of a person name.
std::vector<std::string> nameParts(const std::string& name)
{
    // "A^B^^C=X" is first cut to "A^B^^C" and then gives "A", "B", "", "C" and "". Without "="
    // find() returns npos and substr() keeps the whole name.
    const std::string alphabetic = name.substr(0, name.find('='));
    std::vector<std::string> parts;
    size_t start = 0;
    // Stops after five parts, so whatever follows a fifth caret is dropped.
    while (parts.size() < 5) {
        const size_t caret = alphabetic.find('^', start);
        parts.push_back(alphabetic.substr(start, caret == std::string::npos ? std::string::npos : caret - start));
        if (caret == std::string::npos)
            break;
        start = caret + 1;
    }
    // Short names are filled up with empty texts, because the INSERT for ZazPatient counts on
    // exactly five.
    parts.resize(5);
    return parts;
}

// The hanging rows with every column under its element: the id, the key,
// Layout, then per monitor its layout code and its viewports' tile codes,
// Options and series rules.
std::string hangingRowsView()
{
    // Gives one more column with its comma in front, such as , Layout AS "9913,1085"; the first
    // column of the view therefore has to be written without it.
    auto as = [](const std::string& column, unsigned group, unsigned element) {
        char name[16];
        std::snprintf(name, sizeof name, "%04X,%04X", group, element);
        return ", " + column + " AS \"" + name + "\"";
    };
    std::string sql = "CREATE VIEW ZazHangingRows AS SELECT ID AS \"9913,1080\"" + as("UserID", 0x9913, 0x1081) +
                      as("Modality", 0x9913, 0x1082) + as("StudyDescription", 0x9913, 0x1083) +
                      as("Device", 0x9913, 0x1084) + as("Layout", 0x9913, 0x1085) + as("UseDesc", 0x9913, 0x1091) +
                      as("UseNumber", 0x9913, 0x1092);
    // The first element of each monitor's series rules. It is a table because the steps differ:
    // 10BB to 10C4 and 10CE to 10D7 are nine apart, but 10C4 to 10CE is ten, so 10CD stays unused
    // here.
    static const unsigned valueStart[] = {0x10BB, 0x10C4, 0x10CE, 0x10D7};
    for (unsigned n = 1; n <= 4; ++n) {
        const std::string monitor = "S" + std::to_string(n);
        // The layout codes S1 to S4 take 1093 to 1096, right before the first viewport code.
        sql += as(monitor, 0x9913, 0x1093 + n - 1);
        for (unsigned m = 1; m <= 9; ++m) {
            const std::string viewport = monitor + "_VP" + std::to_string(m);
            // Tile codes run on without gaps, nine per monitor: S2_VP3 is 1097 + 9 + 2 = 10A2 in
            // hexadecimal, and the last, S4_VP9, is 10BA.
            sql += as(viewport, 0x9913, 0x1097 + 9 * (n - 1) + (m - 1));
            // Options lie in another group and start a new block of 16 per monitor: S2_VP3_Options
            // is 1001 + 10 + 2 = 1013 in hexadecimal.
            sql += as(viewport + "_Options", 0x9917, 0x1001 + 16 * (n - 1) + (m - 1));
            sql += as(viewport + "_Value", 0x9913, valueStart[n - 1] + m - 1);
        }
    }
    return sql + " FROM ViewerStudyHangings ORDER BY ID";
}

// The distinct values of the first `count` key columns, in the order of each
// value's first stored row; texts grouped as the engine compares them.
std::string hangingKeyView(const char* name, int count)
{
    // The order counts twice: `count` takes columns from the front, and column i is named 1082 +
    // i. A count of 2 gives UserID, Modality and StudyDescription as 1081, 1082 and 1083.
    static const char* const columns[] = {"Modality", "StudyDescription", "Device"};
    std::string select = "UserID AS \"9913,1081\"";
    std::string group = "UserID";
    for (int i = 0; i < count; ++i) {
        select += std::string(", ") + columns[i] + " AS \"9913,108" + std::to_string(2 + i) + "\"";
        // The collation belongs in the grouping, so that "CT" and "ct" of one user make one row;
        // UserID is grouped without it.
        group += std::string(", ") + columns[i] + " COLLATE ZAZFOLD";
    }
    return std::string("CREATE VIEW ") + name + " AS SELECT " + select + " FROM ViewerStudyHangings GROUP BY " +
           group + " ORDER BY MIN(ID)";
}

} // namespace

// May run at every start: tables and columns are added only where they are missing, views are made
// anew, and the routes replace those of the same priority. DcmStudy is altered here but not
// created, so it must exist already.
void CreateIndexTables(ZazDatabase& database)
{
    for (const char* table : kIndexTables)
        must(database, table);
    std::vector<std::string> present;
    // LIMIT 0 reads no rows but still delivers the column names, which is all that is wanted.
    database.run("SELECT * FROM DcmStudy LIMIT 0", {}, nullptr, &present);
    for (const char* column : kStudyColumns) {
        // Cuts the definition at its first blank: "ArchiveStatus INTEGER DEFAULT 0" gives
        // "ArchiveStatus". The name is looked up first because SQLite refuses to add a column
        // twice.
        const std::string name = std::string(column).substr(0, std::string(column).find(' '));
        if (std::find(present.begin(), present.end(), name) == present.end())
            must(database, std::string("ALTER TABLE DcmStudy ADD COLUMN ") + column);
    }
    // Views hold no data, so dropping them loses nothing, and a database made earlier gets the
    // definitions written here. CREATE VIEW would fail if an old view of the same name remained.
    must(database, "DROP VIEW IF EXISTS ZazSeriesRows");
    must(database, "DROP VIEW IF EXISTS ZazImageRows");
    must(database, "DROP VIEW IF EXISTS ZazReportRows");
    for (const char* view : {"ZazWorklistRows", "ZazWorklistEntries", "ZazWorklistStudies"})
        must(database, std::string("DROP VIEW IF EXISTS ") + view);
    must(database, "DROP VIEW IF EXISTS ZazDiscRows");
    for (const char* view : {"ZazHangingRows", "ZazHangingDevices", "ZazHangingStudies", "ZazHangingModalities"})
        must(database, std::string("DROP VIEW IF EXISTS ") + view);
    must(database, hangingRowsView());
    // Three views from one key, from the longest to the shortest: user, modality, description and
    // device, then without the device, then user and modality alone.
    must(database, hangingKeyView("ZazHangingDevices", 3));
    must(database, hangingKeyView("ZazHangingStudies", 2));
    must(database, hangingKeyView("ZazHangingModalities", 1));
    must(database, std::string("CREATE VIEW ZazSeriesRows AS SELECT ") + kSeriesColumns + kSeriesFrom +
                       "ORDER BY s.ID, r.Number");
    // InstanceNumber is stored as text, where "10" would sort before "9", hence the cast. Texts
    // that are no number become 0 and come first; equal numbers fall back to Ordinal, the path
    // order of the files.
    must(database, std::string("CREATE VIEW ZazImageRows AS SELECT ") + kSeriesColumns + kImageColumns +
                       kSeriesFrom + "JOIN ZazImage i ON i.Series = r.Number "
                       "ORDER BY s.ID, r.Number, CAST(i.InstanceNumber AS INTEGER), i.Ordinal");
    must(database, "CREATE VIEW ZazReportRows AS SELECT Accession AS \"9913,1020\", Body AS \"9913,1021\", "
                   "ReportDate AS \"9913,1022\", Format AS \"9913,1023\", Text AS \"9913,1024\", "
                   "Family AS \"9913,1025\", Given AS \"9913,1026\", BirthDate AS \"9913,1027\", "
                   "Version AS \"9913,1028\" FROM ZazReport ORDER BY rowid");
    must(database, "CREATE VIEW ZazWorklistRows AS SELECT ID AS \"9913,1050\", Info AS \"9913,1051\", "
                   "Name AS \"9913,1052\" FROM ZazWorklist ORDER BY ID");
    // rowid stands for the order in which the entries were stored, as the table has no column for
    // it.
    must(database, "CREATE VIEW ZazWorklistEntries AS SELECT Info AS \"9913,1053\", List AS \"9913,1054\", "
                   "Study AS \"9913,1055\" FROM ZazWorklistEntry ORDER BY rowid");
    // One row per study: the modality of its first series.
    must(database, "CREATE VIEW ZazWorklistStudies AS SELECT s.ID AS \"9913,1032\", p.Name AS \"0010,0010\", "
                   "p.BirthDate AS \"0010,0030\", (SELECT r.Modality FROM ZazSeries r WHERE r.Study = s.ID "
                   "ORDER BY r.Number LIMIT 1) AS \"0008,0060\", s.Description AS \"0008,1030\", "
                   "s.StudyDate AS \"0008,0020\" FROM DcmStudy s JOIN ZazPatient p ON p.Number = s.PatientNumber "
                   "ORDER BY s.ID");
    // The disc of each study, as "offline" sets it.
    must(database, "CREATE VIEW ZazDiscRows AS SELECT ID AS \"9913,1032\", DiscNumber AS \"9913,1071\", "
                   "DiscStatus AS \"9913,1072\" FROM DcmStudy ORDER BY ID");
    // The routes, most specific first: the first whose tags all are in a
    // request answers it.
    must(database, "INSERT OR REPLACE INTO ZazQueryRoute (Priority, Tags, View) VALUES "
                   "(100, '0020,0013', 'ZazImageRows'), "
                   "(200, '9911,10B2 0008,0018', 'ZazImageRows'), "
                   "(250, '9913,1072', 'ZazDiscRows'), "
                   "(300, '9911,10B2', 'ZazSeriesRows'), "
                   "(400, '9913,1020', 'ZazReportRows'), "
                   "(500, '9913,1080', 'ZazHangingRows'), "
                   "(510, '9913,1084', 'ZazHangingDevices'), "
                   "(520, '9913,1083', 'ZazHangingStudies'), "
                   "(530, '9913,1082', 'ZazHangingModalities'), "
                   "(700, '9913,1050', 'ZazWorklistRows'), "
                   "(710, '9913,1054', 'ZazWorklistEntries'), "
                   "(720, '9913,1032 0010,0010', 'ZazWorklistStudies')");
    // Comes last, when the route table exists and the routes above are in it.
    CreateSettingsRoutes(database);
}

// Works in three steps: list the files, read their headers into maps, write the maps to the
// tables. Trouble with a single file becomes a text in the result and the work goes on; a failing
// statement throws and leaves the tables as they were before.
std::vector<std::string> BuildIndex(ZazDatabase& database, const fs::path& root, const std::vector<fs::path>& skip)
{
    std::vector<std::string> problems;
    std::vector<fs::path> files;
    std::error_code ec;
    std::set<fs::path> skipped;
    // Both sides of the comparison are made canonical, so a file is skipped however its path is
    // spelled. The weak form also takes paths that do not exist yet.
    for (const fs::path& file : skip)
        skipped.insert(fs::weakly_canonical(file, ec));
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Thumbnails are the server's own output, so the walk does not descend into their folder.
        if (it->is_directory() && it->path().filename() == kThumbnailFolder) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && skipped.count(fs::weakly_canonical(it->path(), ec)) == 0)
            files.push_back(it->path());
    }
    if (ec)
        problems.push_back(root.string() + ": " + ec.message());
    // A directory walk has no fixed order. Sorting makes the result repeatable, since new numbers,
    // the first file of a series and the ordinals of the images all depend on which file comes
    // first.
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return a.generic_string() < b.generic_string();
    });

    // Read before the transaction starts; from here on these objects know every number given out
    // so far.
    Numbering patientNumbers(database, "patient");
    Numbering studyNumbers(database, "study");
    Numbering seriesNumbers(database, "series");
    // Keyed by number, so a patient, study or series met in many files is held once, and the rows
    // are later written in ascending order.
    std::map<int64_t, PatientRow> patients;
    std::map<int64_t, StudyRow> studies;
    std::map<int64_t, SeriesRow> series;
    std::vector<ImageRow> images;

    // Opened before the files are read because numberOf() already writes. It also spares a commit
    // for every single row.
    must(database, "BEGIN");
    try {
        for (const fs::path& file : files) {
            DcmFileFormat format;
            // Long values (the pixel data) stay in the file.
            const OFCondition loaded = format.loadFile(file.c_str(), EXS_Unknown, EGL_noChange, 256);
            // Files that are not DICOM end here too: they are reported and passed over.
            if (loaded.bad()) {
                problems.push_back(file.string() + ": " + loaded.text());
                continue;
            }
            DcmDataset& dataset = *format.getDataset();
            std::string problem;
            // Fills `problem` while it is constructed. A character set that cannot be converted is
            // reported, but the file stays in the index.
            const HeaderReader header(dataset, problem);
            if (!problem.empty())
                problems.push_back(file.string() + ": " + problem);
            const std::string studyUid = header.text(DCM_StudyInstanceUID);
            const std::string seriesUid = header.text(DCM_SeriesInstanceUID);
            const std::string instanceUid = header.text(DCM_SOPInstanceUID);
            // Without these three UIDs the file cannot be numbered or told apart from others, so
            // it gets no rows at all.
            if (studyUid.empty() || seriesUid.empty() || instanceUid.empty()) {
                problems.push_back(file.string() + ": no study, series or SOP instance UID");
                continue;
            }
            PatientRow patient{header.text(DCM_PatientID), header.text(DCM_PatientName),
                               header.text(DCM_PatientBirthDate), header.text(DCM_PatientSex)};
            // ID and name together make the patient: two files with the ID "7" but the names "A"
            // and "B" give the keys "7\A" and "7\B" and so two patients.
            const int64_t patientNumber = patientNumbers.numberOf(patient.id + "\\" + patient.name).first;
            // emplace() leaves an existing entry alone, so the first file of a patient decides on
            // birth date and sex; the same holds for the study below.
            patients.emplace(patientNumber, patient);
            const int64_t studyNumber = studyNumbers.numberOf(studyUid).first;
            studies.emplace(studyNumber, StudyRow{patientNumber, studyUid, header.text(DCM_StudyDate),
                                                  header.text(DCM_StudyTime), header.text(DCM_AccessionNumber),
                                                  header.text(DCM_ReferringPhysicianName),
                                                  header.text(DCM_StudyDescription)});
            const int64_t seriesNumber = seriesNumbers.numberOf(seriesUid).first;
            // Works on the text of the path alone, which suffices because the walk delivers paths
            // that begin with `root`.
            const fs::path relative = file.lexically_relative(root);
            // For "a/b/1.dcm" below the root the folder is "a/b/", with its slash, so folder and
            // file name can simply be joined. A file in the root itself has an empty folder.
            const std::string folder =
                relative.has_parent_path() ? relative.parent_path().generic_string() + "/" : std::string();
            // `entry` points to the series whether it was just added or already there, so the
            // count below works for both. The new row starts with 0 images.
            auto [entry, added] = series.emplace(
                seriesNumber, SeriesRow{studyNumber, seriesUid, header.text(DCM_Modality),
                                        header.text(DCM_SeriesDescription), header.text(DCM_SeriesNumber),
                                        header.text(DCM_SOPClassUID), relative.generic_string(), 0});
            ++entry->second.images;
            std::string frames = header.text(DCM_NumberOfFrames);
            // A file that names no number of frames holds one image.
            if (frames.empty())
                frames = "1";
            // The order of these texts is that of the ZazImage columns from Folder to
            // SliceLocation; nothing but the position ties them together.
            images.push_back(ImageRow{
                seriesNumber,
                {folder, relative.filename().string(), header.text(DCM_SOPClassUID), instanceUid,
                 header.text(DCM_InstanceNumber), header.part(DCM_ImagePositionPatient, 0),
                 header.part(DCM_ImagePositionPatient, 1), header.part(DCM_ImagePositionPatient, 2),
                 header.part(DCM_ImageOrientationPatient, 0), header.part(DCM_ImageOrientationPatient, 1),
                 header.part(DCM_ImageOrientationPatient, 2), header.part(DCM_ImageOrientationPatient, 3),
                 header.part(DCM_ImageOrientationPatient, 4), header.part(DCM_ImageOrientationPatient, 5),
                 header.part(DCM_PixelSpacing, 0), header.part(DCM_PixelSpacing, 1), header.number(DCM_Columns),
                 header.number(DCM_Rows), header.number(DCM_BitsAllocated), frames,
                 header.text(DCM_SliceLocation)}});
        }

        // These three tables hold nothing but what the files say, so they are emptied and written
        // anew. DcmStudy is not, because clients write to some of its columns.
        must(database, "DELETE FROM ZazPatient");
        must(database, "DELETE FROM ZazSeries");
        must(database, "DELETE FROM ZazImage");
        // A temporary table lives as long as the connection, so a second run finds it again, which
        // is why it is both created conditionally and emptied.
        must(database, "CREATE TEMP TABLE IF NOT EXISTS ZazPresentStudy (ID INTEGER PRIMARY KEY)");
        must(database, "DELETE FROM ZazPresentStudy");
        for (const auto& [number, patient] : patients) {
            std::vector<std::string> values{std::to_string(number), patient.id, patient.name, patient.birthDate,
                                            patient.sex};
            // Five values from before and five name parts make the ten columns of ZazPatient.
            for (std::string& part : nameParts(patient.name))
                values.push_back(std::move(part));
            must(database, "INSERT INTO ZazPatient VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", values);
        }
        for (const auto& [number, study] : studies) {
            // A study already stored is updated in the named columns only. Deleting and inserting
            // it again would set ArchiveStatus, the disc columns and PreventDelete back to their
            // defaults.
            must(database,
                 "INSERT INTO DcmStudy (ID, PatientNumber, UID, StudyDate, StudyTime, Accession, Referring, "
                 "Description) VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (ID) DO UPDATE SET "
                 "PatientNumber = excluded.PatientNumber, UID = excluded.UID, StudyDate = excluded.StudyDate, "
                 "StudyTime = excluded.StudyTime, Accession = excluded.Accession, Referring = excluded.Referring, "
                 "Description = excluded.Description",
                 {std::to_string(number), std::to_string(study.patient), study.uid, study.date, study.time,
                  study.accession, study.referring, study.description});
            // Remembers the study as present, so that the DELETE after the loop spares it.
            must(database, "INSERT INTO ZazPresentStudy (ID) VALUES (?)", {std::to_string(number)});
        }
        // Studies without files go. Their entries in ZazUidNumber remain, so a study whose files
        // come back gets its old number.
        must(database, "DELETE FROM DcmStudy WHERE ID NOT IN (SELECT ID FROM ZazPresentStudy)");
        for (const auto& [number, row] : series)
            must(database, "INSERT INTO ZazSeries VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 {std::to_string(number), std::to_string(row.study), row.uid, row.modality, row.description,
                  row.number, row.sopClass, std::to_string(row.images), row.firstFile});
        // Counts through all images, not per series; within a series it still rises in path order,
        // which is all the view needs to settle equal instance numbers.
        int64_t ordinal = 0;
        for (const ImageRow& image : images) {
            std::vector<std::string> values{std::to_string(image.series), std::to_string(ordinal++)};
            values.insert(values.end(), image.values.begin(), image.values.end());
            must(database,
                 "INSERT INTO ZazImage VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 values);
        }
        // Inside the try block, so that a failing commit is rolled back as well.
        must(database, "COMMIT");
    } catch (...) {
        // Uses run() and not must(): a failing rollback must not throw here and hide the error
        // that is passed on below.
        database.run("ROLLBACK");
        throw;
    }
    return problems;
}

} // namespace zaz
