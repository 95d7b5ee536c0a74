#include "CatalogueRows.h"

#include "IQVDataElement.h"
#include "QVTagAddress.h"
#include "QVXMLDataset.h"

#include <cstdint>
#include <memory>
#include <string>

namespace {

class Catalogue
{
public:
    explicit Catalogue(std::string_view bytes)
    {
        // The catalogue carries no declaration of its own; one is put in
        // front, so a file that has one does not parse.
        m_dataset.memoryParse("<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>\n" + std::string(bytes), "");
    }

    // The element's text, or nothing when it is missing.
    bool get(const QVTagAddress& address, TQVString& text)
    {
        std::unique_ptr<IQVDataElement> element = m_dataset.getElement(address);
        if (!element)
            return false;
        text = element->getString();
        return true;
    }
    TQVString text(const QVTagAddress& address)
    {
        TQVString value;
        get(address, value);
        return value;
    }
    bool has(const QVTagAddress& address)
    {
        TQVString ignored;
        return get(address, ignored);
    }

private:
    QVXMLDataset m_dataset;
};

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

QVTagAddress Step(const char* name, int index)
{
    return QVTagAddress(TQVString(name), index);
}

} // namespace

void ReadCatalogueRows(std::string_view bytes, const TQVString& folder, const std::function<bool()>& stopped,
                       const std::function<void(const TQVString& caption, ScanRowColumns& columns)>& row)
{
    Catalogue catalogue(bytes);
    const TQVString archive = ResolveIndexPath(folder, "Archive");
    FolderNameCache names;
    for (int p = 0; !stopped(); ++p) {
        const QVTagAddress patient = Step("Patient", p);
        TQVString name;
        if (!catalogue.get(patient + Step("FamilyName", 0), name))
            break;
        TQVString given;
        if (catalogue.get(patient + Step("GivenName", 0), given))
            name += ", " + given;
        const TQVString birthDate = catalogue.text(patient + Step("BirthDate", 0));
        const TQVString patientId = catalogue.text(patient + Step("PatID", 0));
        const TQVString sex = catalogue.text(patient + Step("Sex", 0));
        for (int s = 0; !stopped(); ++s) {
            const QVTagAddress study = patient + Step("Study", s);
            TQVString modality;
            if (!catalogue.get(study + Step("Modality", 0), modality))
                break;
            const TQVString studyDate = catalogue.text(study + Step("StudyDate", 0));
            const TQVString studyColumn =
                DayMonthYear(studyDate) + "§" +
                StudyKey(folder + "|" + patientId + "|" + TQVString(p) + "|" + TQVString(s) + "|" + studyDate + "|" +
                         catalogue.text(study + Step("StudyTime", 0)));
            for (int r = 0; !stopped(); ++r) {
                const QVTagAddress series = study + Step("Series", r);
                TQVString seriesNumber;
                if (!catalogue.get(series + Step("SeriesNr", 0), seriesNumber))
                    break;
                TQVString files;
                if (!catalogue.get(series + Step("Files", 0), files))
                    continue;
                size_t start = 0;
                while (start <= files.size()) {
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
                    columns[0] = patientId;
                    columns[1] = studyColumn;
                    columns[2] = seriesNumber;
                    columns[4] = ResolveIndexPath(archive, fileName, &names);
                    columns[5] = birthDate;
                    columns[6] = modality;
                    columns[7] = sex;
                    columns[12] = "0";
                    columns[13] = seriesNumber;
                    row(name, columns);
                }
            }
        }
    }
}
