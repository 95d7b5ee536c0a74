#pragma once
// The columns of an image's list entry: the rows of the scan lists (one an
// image file an import found) and the image cache entries of the series
// items (TItemData::ImageItems), which the scan rows become. The caption is
// the patient name; sub-item n is column n.

#include <cstddef>

enum class ImageEntryColumn : size_t {
    PatientId,
    // "DD.MM.YYYY" + "§" + study instance UID where the producer knows them.
    StudyDate,
    SeriesNumber,
    InstanceNumber,
    File,
    BirthDate,
    Modality,
    Sex,
    StudyDescription,
    RowNumber,
    SopInstanceUid,
    SeriesDescription,
    // "1" or "0".
    Scout,
    // The series key.
    SeriesUid,
    Thumbnail,
    Frames,
    BitsAllocated,
    ImageColumns,
    ImageRows,
    // The study's time and accession number as the file carries them; empty
    // in rows of an index that holds neither here (DICOMDIR, Catalogue.xml,
    // a content.inv of another installation or an older version).
    StudyTime,
    AccessionNumber,
};

constexpr size_t ImageEntryColumns = static_cast<size_t>(ImageEntryColumn::AccessionNumber) + 1;
