#include "DicomDirRows.h"

#include "OutputDebugString.h"
#include "QVLog.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdicdir.h>
#include <dcmtk/dcmdata/dcdirrec.h>

#include <memory>

namespace {

// The whole text of an element of the record (all values joined by "\"),
// empty when it is missing.
TQVString Value(DcmDirectoryRecord& record, const DcmTagKey& tag)
{
    OFString text;
    if (record.findAndGetOFStringArray(tag, text, OFFalse).bad())
        return TQVString();
    return TQVString(text.c_str(), text.size());
}

struct RowTexts
{
    TQVString patientName, patientId, birthDate, sex;
    TQVString studyColumn, studyDescription;
    TQVString modality, seriesNumber, seriesUid, seriesDescription;

    void clearPatient()
    {
        patientName.clear();
        patientId.clear();
        birthDate.clear();
        sex.clear();
        clearStudy();
    }
    void clearStudy()
    {
        studyColumn.clear();
        studyDescription.clear();
        clearSeries();
    }
    void clearSeries()
    {
        modality.clear();
        seriesNumber.clear();
        seriesUid.clear();
        seriesDescription.clear();
    }
};

// Converts the record's texts to UTF-8 from its own Specific Character Set,
// else from the DICOMDIR's; without either they are ASCII and stay. A
// record that cannot be converted keeps its bytes (logged).
void RecordToUtf8(DcmDirectoryRecord& record, const OFString& directoryCharset)
{
    OFString charset;
    if (record.findAndGetOFStringArray(DCM_SpecificCharacterSet, charset).bad())
        charset = directoryCharset;
    if (charset.empty() || charset == "ISO_IR 192")
        return;
    const OFCondition status = record.convertCharacterSet(charset, "ISO_IR 192", 0, OFFalse);
    if (status.bad())
        QV_LOG(QV_LOG_WARN, "DICOMDIR record in \"" << charset << "\" not converted to UTF-8: " << status.text());
}

void Trace(const TQVString& text)
{
    OutputDebugStringA((text + "\n").c_str());
}

} // namespace

int32_t ReadDicomDirRows(const TQVString& path, const TQVString& folder,
                         const std::function<void(const TQVString& caption, ScanRowColumns& columns)>& row)
{
    std::unique_ptr<DcmDicomDir> dicomDir;
    try {
        dicomDir = std::make_unique<DcmDicomDir>(OFFilename(path.c_str()));
    } catch (...) {
        return -1;
    }
    if (dicomDir->error().bad())
        QV_LOG(QV_LOG_WARN, "DICOMDIR " << path << " not read: " << dicomDir->error().text());

    OFString directoryCharset;
    if (DcmDataset* dataset = dicomDir->getDirFileFormat().getDataset())
        dataset->findAndGetOFStringArray(DCM_SpecificCharacterSet, directoryCharset);

    const TQVString base = FolderWithoutSeparator(folder);
    RowTexts texts;
    FolderNameCache names;
    int32_t found = 0;
    DcmDirectoryRecord& root = dicomDir->getRootRecord();
    for (DcmDirectoryRecord* patient = root.nextSub(nullptr); patient != nullptr; patient = root.nextSub(patient)) {
        // Every record starts its level afresh: nothing of a record before
        // it on that level reaches the rows below it.
        texts.clearPatient();
        RecordToUtf8(*patient, directoryCharset);
        if (patient->getRecordType() == ERT_Patient) {
            texts.patientName = Value(*patient, DCM_PatientName);
            texts.patientId = Value(*patient, DCM_PatientID);
            texts.birthDate = Value(*patient, DCM_PatientBirthDate);
            texts.sex = Value(*patient, DCM_PatientSex);
            Trace(texts.patientName);
        }
        for (DcmDirectoryRecord* study = patient->nextSub(nullptr); study != nullptr; study = patient->nextSub(study)) {
            texts.clearStudy();
            RecordToUtf8(*study, directoryCharset);
            if (study->getRecordType() == ERT_Study) {
                // The study date with the study's UID, so that studies of one
                // patient on one day stay apart.
                texts.studyColumn = DayMonthYear(Value(*study, DCM_StudyDate)) + "§"
                                    + Value(*study, DCM_StudyInstanceUID);
                texts.studyDescription = Value(*study, DCM_StudyDescription);
                Trace(texts.studyColumn);
            }
            for (DcmDirectoryRecord* series = study->nextSub(nullptr); series != nullptr;
                 series = study->nextSub(series)) {
                texts.clearSeries();
                RecordToUtf8(*series, directoryCharset);
                if (series->getRecordType() == ERT_Series) {
                    texts.modality = Value(*series, DCM_Modality);
                    texts.seriesNumber = Value(*series, DCM_SeriesNumber);
                    texts.seriesUid = Value(*series, DCM_SeriesInstanceUID);
                    texts.seriesDescription = Value(*series, DCM_SeriesDescription);
                    Trace(texts.seriesNumber + " " + texts.seriesUid + " " + texts.seriesDescription);
                }
                for (DcmDirectoryRecord* image = series->nextSub(nullptr); image != nullptr;
                     image = series->nextSub(image)) {
                    // Presentation states, reports and the like are no images.
                    if (image->getRecordType() != ERT_Image)
                        continue;
                    RecordToUtf8(*image, directoryCharset);
                    ScanRowColumns columns;
                    columns[0] = texts.patientId;
                    columns[1] = texts.studyColumn;
                    columns[2] = texts.seriesNumber;
                    columns[3] = Value(*image, DCM_InstanceNumber);
                    columns[4] = ResolveIndexPath(base, Value(*image, DCM_ReferencedFileID), &names);
                    columns[5] = texts.birthDate;
                    columns[6] = texts.modality;
                    columns[7] = texts.sex;
                    columns[8] = texts.studyDescription;
                    columns[10] = Value(*image, DCM_ReferencedSOPInstanceUIDInFile);
                    columns[11] = texts.seriesDescription;
                    if (columns[11].empty())
                        columns[11] = columns[2];
                    if (columns[11].empty())
                        columns[11] = texts.seriesUid;
                    columns[12] = "0";
                    columns[13] = texts.seriesUid;
                    Trace(columns[3]);
                    ++found;
                    row(texts.patientName, columns);
                }
            }
        }
    }
    return found;
}
