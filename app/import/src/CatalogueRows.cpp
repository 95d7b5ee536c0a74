#include "CatalogueRows.h"

#include "CatalogueTextBound.h"
#include "ImportFolderEntries.h"
#include "PacedCall.h"
#include "QVLog.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Catalogue, Patient, Study, Series and their fields: five levels. A text
// nesting far deeper is no catalogue of any archive, and is refused before
// its depth costs anything.
constexpr int MaxDepth = 64;
// The bytes handed to the stream reader at a time.
constexpr size_t ChunkBytes = 64 * 1024;
// The bytes of a text the stream reader gets: more than a row keeps of it
// (MaxScanRowText characters) also when every character is written as a
// reference ("&amp;") or the text is padded with blanks, so that a cut text
// is still told as one.
constexpr size_t TextBoundBytes = 8 * MaxScanRowText;

// A field: present or not (a walk ends at a missing one), and its text.
struct Field
{
    bool present = false;
    TQVString text;
};

struct SeriesEntry
{
    Field number, files;
};

struct StudyEntry
{
    Field modality, date, time;
    std::vector<SeriesEntry> series;
};

struct PatientEntry
{
    Field familyName, givenName, birthDate, patientId, sex;
    std::vector<StudyEntry> studies;
};

// The field a child element (or an attribute) of that name sets, or null.
Field* PatientField(PatientEntry& p, QStringView name)
{
    if (name == u"FamilyName")
        return &p.familyName;
    if (name == u"GivenName")
        return &p.givenName;
    if (name == u"BirthDate")
        return &p.birthDate;
    if (name == u"PatID")
        return &p.patientId;
    if (name == u"Sex")
        return &p.sex;
    return nullptr;
}

Field* StudyField(StudyEntry& s, QStringView name)
{
    if (name == u"Modality")
        return &s.modality;
    if (name == u"StudyDate")
        return &s.date;
    if (name == u"StudyTime")
        return &s.time;
    return nullptr;
}

Field* SeriesField(SeriesEntry& s, QStringView name)
{
    if (name == u"SeriesNr")
        return &s.number;
    if (name == u"Files")
        return &s.files;
    return nullptr;
}

TQVString Trimmed(const QString& text)
{
    TQVString value(text.toStdString());
    value.trim(" \t\r\n");
    return value;
}

// The first element of a name counts, as an attribute of that name on its
// parent does before it.
void Take(Field* field, const QString& text)
{
    if (field == nullptr || field->present)
        return;
    field->present = true;
    field->text = Trimmed(text);
}

template <typename Entry>
void TakeAttributes(const QXmlStreamAttributes& attributes, Entry& entry, Field* (*fieldOf)(Entry&, QStringView))
{
    for (const QXmlStreamAttribute& attribute : attributes)
        Take(fieldOf(entry, attribute.name()), attribute.value().toString());
}

// The catalogue's patients, studies and series read as a stream: time and
// memory in proportion to the text, whatever the number of patients or
// series and however deep the text nests. Empty when the text does not parse
// or nests deeper than MaxDepth (logged), or when `stopped` answered true.
std::vector<PatientEntry> ReadCatalogue(std::string_view bytes, const std::function<bool()>& stopped,
                                        const std::function<void()>& meanwhile, size_t& longestCut)
{
    std::vector<PatientEntry> patients;
    // A text of megabytes is cut as it comes, before the reader holds it.
    CatalogueTextBound bound(TextBoundBytes);
    std::string passed;
    QXmlStreamReader reader;
    // The catalogue carries no declaration of its own; one is put in front,
    // so a file that has one does not parse.
    reader.addData(QByteArray("<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>\n"));
    size_t fed = 0;
    PacedCall paced([&] {
        if (meanwhile)
            meanwhile();
    });
    int depth = 0;
    // The field whose text is read: the first text right after its start.
    Field* open = nullptr;
    int openDepth = 0;
    QString text;
    const auto close = [&] {
        if (open != nullptr)
            Take(open, text);
        open = nullptr;
        text.clear();
    };
    for (;;) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::Invalid) {
            if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError && fed < bytes.size()) {
                const size_t count = std::min(ChunkBytes, bytes.size() - fed);
                passed.clear();
                bound.Pass(bytes.substr(fed, count), passed);
                reader.addData(QByteArray(passed.data(), static_cast<qsizetype>(passed.size())));
                fed += count;
                longestCut = bound.Longest();
                // One text of megabytes (a patient's name) is one token
                // that takes many chunks: the windows answer meanwhile.
                if (paced.Tick() && stopped())
                    return {};
                continue;
            }
            QV_LOG(QV_LOG_ERROR, "Catalogue.xml not read: " << reader.errorString().toStdString() << " (line "
                                                            << reader.lineNumber() << ")");
            return {};
        }
        if (paced.Tick() && stopped())
            return {};
        if (token == QXmlStreamReader::EndDocument)
            break;
        if (token == QXmlStreamReader::Characters && open != nullptr && depth == openDepth) {
            text += reader.text();
            continue;
        }
        if (token == QXmlStreamReader::StartElement) {
            if (open != nullptr && openDepth == depth)
                close();
            if (++depth > MaxDepth) {
                QV_LOG(QV_LOG_ERROR, "Catalogue.xml not read: its elements nest deeper than " << MaxDepth
                                                                                              << " levels");
                return {};
            }
            const QStringView name = reader.name();
            // 1 the catalogue, 2 a patient, 3 its fields and studies, 4 a
            // study's fields and series, 5 a series' fields.
            if (depth == 2 && name == u"Patient") {
                patients.emplace_back();
                TakeAttributes(reader.attributes(), patients.back(), PatientField);
            } else if (depth == 3 && !patients.empty()) {
                PatientEntry& patient = patients.back();
                if (name == u"Study") {
                    patient.studies.emplace_back();
                    TakeAttributes(reader.attributes(), patient.studies.back(), StudyField);
                } else {
                    open = PatientField(patient, name);
                }
            } else if (depth == 4 && !patients.empty() && !patients.back().studies.empty()) {
                StudyEntry& study = patients.back().studies.back();
                if (name == u"Series") {
                    study.series.emplace_back();
                    TakeAttributes(reader.attributes(), study.series.back(), SeriesField);
                } else {
                    open = StudyField(study, name);
                }
            } else if (depth == 5 && !patients.empty() && !patients.back().studies.empty() &&
                       !patients.back().studies.back().series.empty()) {
                open = SeriesField(patients.back().studies.back().series.back(), name);
            }
            if (open != nullptr && open->present)
                open = nullptr;
            openDepth = depth;
            continue;
        }
        if (token == QXmlStreamReader::EndElement) {
            if (open != nullptr && openDepth == depth)
                close();
            --depth;
            continue;
        }
        // A comment or processing instruction ends the field's first text.
        if (open != nullptr && openDepth == depth && token != QXmlStreamReader::Characters)
            close();
    }
    return patients;
}

// A UID-shaped key of the text ("2.25." and the decimal FNV-1a 64 of it).
TQVString StudyKey(const TQVString& text)
{
    uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 1099511628211ull;
    }
    return "2.25." + TQVString(std::to_string(hash));
}

} // namespace

void ReadCatalogueRows(std::string_view bytes, const TQVString& folder, const std::function<bool()>& stopped,
                       const std::function<void(const TQVString& caption, ScanRowColumns& columns)>& row,
                       const std::function<void()>& meanwhile)
{
    size_t longestCut = 0;
    std::vector<PatientEntry> patients = ReadCatalogue(bytes, stopped, meanwhile, longestCut);
    const TQVString archive = ResolveIndexPath(folder, "Archive");
    FolderNameCache names(meanwhile);
    // The medium's files only: no pipe or device, no link leading out of it.
    MediumFiles medium(folder);
    // A patient's or study's text is cut once, not with each of its rows:
    // a name of megabytes would be copied into every row of the patient.
    ScanRowCuts cuts("Catalogue.xml of " + folder);
    const auto cut = [&cuts, longestCut](std::initializer_list<Field*> fields) {
        size_t texts = 0;
        size_t longest = 0;
        for (Field* field : fields)
            if (field->text.size() > MaxScanRowText) {
                ++texts;
                // A text cut while it was read was as long as the longest
                // cut then, at most.
                longest = std::max(longest, field->text.size() >= TextBoundBytes
                                                ? std::max(longestCut, field->text.size())
                                                : field->text.size());
                field->text.resize(MaxScanRowText);
                field->text.shrink_to_fit();
            }
        if (texts > 0)
            cuts.Add(texts, longest);
    };
    // The windows answer, and a stop is heard, between the rows: a series
    // of hundreds of thousands of files makes its rows for seconds.
    PacedCall paced([&] {
        if (meanwhile)
            meanwhile();
    });
    bool stop = false;
    for (size_t p = 0; p < patients.size() && !stop && !stopped(); ++p) {
        PatientEntry& patient = patients[p];
        if (!patient.familyName.present)
            break;
        cut({&patient.familyName, &patient.givenName, &patient.birthDate, &patient.patientId, &patient.sex});
        TQVString name = patient.familyName.text;
        if (patient.givenName.present)
            name += ", " + patient.givenName.text;
        const TQVString& birthDate = patient.birthDate.text;
        const TQVString& patientId = patient.patientId.text;
        const TQVString& sex = patient.sex.text;
        for (size_t s = 0; s < patient.studies.size() && !stop && !stopped(); ++s) {
            StudyEntry& study = patient.studies[s];
            if (!study.modality.present)
                break;
            cut({&study.modality, &study.date, &study.time});
            const TQVString& modality = study.modality.text;
            const TQVString& studyDate = study.date.text;
            const TQVString studyColumn =
                DayMonthYear(studyDate) + "§" +
                StudyKey(folder + "|" + patientId + "|" + TQVString(static_cast<int>(p)) + "|" +
                         TQVString(static_cast<int>(s)) + "|" + studyDate + "|" + study.time.text);
            for (size_t r = 0; r < study.series.size() && !stop && !stopped(); ++r) {
                SeriesEntry& series = study.series[r];
                if (!series.number.present)
                    break;
                cut({&series.number});
                const TQVString& seriesNumber = series.number.text;
                if (!series.files.present)
                    continue;
                const TQVString& files = series.files.text;
                size_t start = 0;
                while (start <= files.size()) {
                    if (paced.Tick() && stopped()) {
                        stop = true;
                        break;
                    }
                    size_t end = files.find(';', start);
                    if (end == TQVString::npos)
                        end = files.size();
                    const TQVString entry(files.substr(start, end - start));
                    start = end + 1;
                    if (entry.empty())
                        continue;
                    // The name before "(", the whole entry without one.
                    const TQVString fileName(entry.substr(0, entry.find('(')));
                    ScanRowColumns columns;
                    columns[ScanColumn::PatientId] = patientId;
                    columns[ScanColumn::StudyDate] = studyColumn;
                    columns[ScanColumn::SeriesNumber] = seriesNumber;
                    columns[ScanColumn::File] = ResolveIndexPath(archive, fileName, &names);
                    columns[ScanColumn::BirthDate] = birthDate;
                    columns[ScanColumn::Modality] = modality;
                    columns[ScanColumn::Sex] = sex;
                    columns[ScanColumn::Scout] = "0";
                    columns[ScanColumn::SeriesUid] = seriesNumber;
                    if (medium.Admits(columns[ScanColumn::File]))
                        row(name, columns);
                }
            }
        }
    }
    medium.LogLeftOut("Catalogue.xml in " + folder);
}
