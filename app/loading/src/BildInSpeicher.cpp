// Reading one image into memory: its object, header values, laterality,
// dose-report mark, first window and presentation states.

#include "SeriesLoader.h"

#include "FrameGroups.h"
#include "GuardedCall.h"
#include "IQVDataset.h"
#include "ImageReadingSupport.h"
#include "Laterality.h"
#include "QVLog.h"
#include "QVNumberText.h"
#include "QVTagAddress.h"
#include "QVTextHelpers.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "TItemData.h"
#include "VclException.h"
#include "ViewerTruncation.h"

#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

const char* const SecondaryCaptureClass = "1.2.840.10008.5.1.4.1.1.7";
// "¦" inside the program (UTF-8 of U+00A6).
const char* const BrokenBar = "\xC2\xA6";

// A value of the image's object read as text into a buffer of the given
// capacity; the status is the library's (negative: absent or no object).
struct TextReader
{
    const TImagingEntries& lib;
    HGLOBAL handle;

    TQVString operator()(uint16_t group, uint16_t element, int32_t capacity, int16_t* status = nullptr) const
    {
        // About thirty values per image: the usual capacities take a buffer
        // on the stack instead of one from the heap each.
        const size_t size = static_cast<size_t>(capacity) + 1;
        std::array<char, 512> local;
        std::string large;
        char* buffer = local.data();
        if (size <= local.size())
            std::memset(buffer, 0, size);
        else {
            large.assign(size, '\0');
            buffer = large.data();
        }
        int16_t result = -2;
        if (handle != nullptr && lib.P_GetDOString != nullptr)
            result = lib.P_GetDOString(handle, group, element, buffer, capacity);
        if (status != nullptr)
            *status = result;
        return result < 0 ? TQVString() : TQVString(buffer);
    }

    TQVString sequence(const char* path, int32_t capacity) const
    {
        std::string buffer(static_cast<size_t>(capacity) + 1, '\0');
        if (handle == nullptr || lib.P_GetDOStringSq == nullptr ||
            lib.P_GetDOStringSq(handle, path, buffer.data(), capacity) < 0)
            return {};
        return TQVString(buffer.c_str());
    }

    int32_t integer(uint16_t group, uint16_t element) const
    {
        int32_t value = 0;
        if (handle != nullptr && lib.P_GetDOInt != nullptr)
            lib.P_GetDOInt(handle, group, element, &value);
        return value;
    }

    bool hasBinary(uint16_t group, uint16_t element) const
    {
        if (handle == nullptr)
            return false;
        if (lib.P_GetDoBinaryLength != nullptr)
            return lib.P_GetDoBinaryLength(handle, group, element) > 0;
        return lib.P_GetDoBinary != nullptr && lib.P_GetDoBinary(handle, group, element) > 0;
    }
};

double cNumber(const TQVString& text)
{
    bool rangeError = false;
    return qvnum::strtodC(text.c_str(), rangeError);
}

TQVString trimmedBlanks(const TQVString& text)
{
    const size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

// The texts header reading collects (steps of the header block).
struct HeaderTexts
{
    TQVString sopClass, bodyPart, seriesDescription, seriesNumber, acquisitionNumber, seriesUid, imageType;
    TQVString spacing, laterality, sopInstanceUid, frameOfReferenceUid, studyUid, sliceLocation;
    TQVString photometric, fovRotation, fovFlip;
    int32_t frames = 0;
    int32_t columns = 0;
    int32_t rows = 0;
    float slope = 0.0f;
    float intercept = 0.0f;
    bool hasFrameGroups = false;
};

// A row's value as the file's is compared with it: trimmed; the "0" an index
// writes for an empty value is none.
TQVString rowValueText(IQVDataset& row, uint16_t group, uint16_t element)
{
    TQVString value = trimmedBlanks(row.getElementValue(QVTagAddress(group, element, 0)));
    return value == "0" ? TQVString() : value;
}

// Whether the row and the file name different values (either empty: no
// word against the file).
bool differ(const TQVString& rowValue, const TQVString& fileValue)
{
    return !rowValue.empty() && !fileValue.empty() && rowValue != fileValue;
}

bool isProgramWindow(const VoiLutParam* entry)
{
    return entry != nullptr && entry->Kind == 0 && std::string_view(entry->Name) == "Manuell";
}

} // namespace

int32_t SeriesLoader::BildInSpeicher(const TQVString& fileName, bool fromArchive, int32_t series, int32_t image,
                                     bool restoreWindow)
{
    QV_LOG(QV_LOG_TRACE, "BildInSpeicher (serie:" << series << ", image: " << image << ", name:" << fileName << ")");
    if (m_store == nullptr) {
        QV_LOG(QV_LOG_ERROR, "BildInSpeicher: no image store");
        return 0;
    }
    if (series < 0 || series >= MAX_SERIES || image < 0 || image > MAX_IMAGE_NUMBER) {
        QV_LOG(QV_LOG_ERROR, "BildInSpeicher: no such image (serie:" << series << ", image: " << image << ")");
        return 0;
    }
    imagereading::WorkGuard<int64_t> guard(m_imagesBeingRead, TDataMan::ImageKey(series, image));
    if (!guard.taken())
        return 0;   // a wait for this image is under way; the next display asks again

    TDataMan& store = *m_store;
    const TImagingEntries& lib = m_entries;
    SerieBilder* record = store.GetSerieBilder(series);
    DataChange* change = store.GetDataChange(series, image);
    if (record == nullptr || change == nullptr)
        return 0;

    // 2. The object. Only one read from its file now gets the byte-order
    // repair; one taken over from another image or the cache, or computed
    // from such images, has had it already.
    bool readFromFile = false;
    if (record->IsReconstructed && record->SourceSeries != series) {
        try {
            if (Calls.ReconstructImage)
                Calls.ReconstructImage(series, image);
        } catch (...) {
            // A reconstruction that failed leaves no object or the failure
            // mark; the check below answers for both.
        }
        const HGLOBAL entry = store.PeekHDO(series, image);
        if (entry == nullptr || IsHdo(entry, HDO_FAILED))
            return -1;
    } else {
        HGLOBAL shared = nullptr;
        if (m_settings.AllowCloneHDO)
            shared = FindDecodedObjectCall ? FindDecodedObjectCall(fileName, false) : FindDecodedObject(fileName, false);
        if (shared != nullptr && !IsHdo(shared, HDO_FAILED)) {
            store.SetHDO(series, image, shared, true);
            store.GetControlStruct(series, image)->Source = 1;
            store.GetCWStruct(series, image)->Shared = 1;
        } else if (fromArchive) {
            HGLOBAL result =
                fileName.empty() ? HdoMarker(HDO_NO_CONTENT) : ReceiveFileFromArchive(fileName, series, image, 0);
            // Messages ran during the wait: the series may have been released.
            if (store.HasDataChange(series, image) != change) {
                if (IsRealHdo(result))
                    GlobalFree(result);
                QV_LOG(QV_LOG_WARN, "BildInSpeicher: image released while its file came (serie:" << series
                                                                                               << ", image: " << image
                                                                                               << ")");
                return 0;
            }
            if (IsHdo(result, HDO_NO_CONTENT)) {
                change->Offline = true;
                result = HdoMarker(HDO_FAILED);
            }
            store.SetHDO(series, image, result, true);
            readFromFile = true;
        } else {
            store.SetHDO(series, image, ReadFileFromDisc(fileName, series, image, 0), true);
            readFromFile = true;
            store.GetControlStruct(series, image)->Source = 0;
        }
    }

    tagCtrl* ctrl = store.GetControlStruct(series, image);
    tagCW* cw = store.GetCWStruct(series, image);
    tagData* header = store.GetDataStruct(series, image);
    HGLOBAL handle = imagereading::RealHandle(store, series, image);
    const TextReader read{lib, handle};

    // 3. Little-endian conversion.
    if (m_settings.ConvertLittleEndian && lib.P_GetDOImVrLittleEndian != nullptr && !record->IsReconstructed &&
        handle != nullptr)
        GuardedCall(GuardTexts::Standard("BildInSpeicher"), [&] { lib.P_GetDOImVrLittleEndian(handle); });

    // 4. Header.
    HeaderTexts t;
    TQVString slopeText;
    TQVString interceptText;
    GuardedCall(GuardTexts::Standard("BildInSpeicher read header"), [&] {
        if (handle != nullptr && lib.P_GetDOHeaderInfoEx != nullptr)
            lib.P_GetDOHeaderInfoEx(handle, header, 0);
        t.sopClass = read(0x0008, 0x0016, 260);
        t.bodyPart = read(0x0018, 0x0015, 60);
        t.seriesDescription = read(0x0008, 0x103E, 60);
        t.seriesNumber = read(0x0020, 0x0011, 60);
        t.acquisitionNumber = read(0x0020, 0x0012, 60);
        t.seriesUid = read(0x0020, 0x000E, 120);
        t.imageType = read(0x0008, 0x0008, 120);
        change->LossyCompressed = QVAtoi(read(0x0028, 0x2110, 60)) != 0;

        int16_t status = -1;
        t.spacing = read(0x0028, 0x0030, 60, &status);
        if (status < 0 || t.spacing.empty()) {
            t.spacing = read(0x0018, 0x1164, 60, &status);
            if (status >= 0)
                change->SpacingFromImager = true;
        }
        if (status < 0)
            t.spacing.clear();

        if (m_settings.PatientNameToTitle) {
            const TQVString title = Capitalize(header->FamilyName) + " " + Capitalize(header->GivenName);
            if (title != m_lastPatientTitle) {
                m_lastPatientTitle = title;
                if (Application != nullptr)
                    Application->SetTitle("Devodir - " + title);
            }
        }

        LateralityTexts side;
        int16_t adpdStatus = -1;
        side.ProcessingDescription = read(0x0018, 0x1400, 250, &adpdStatus);
        side.HasProcessingDescription = adpdStatus >= 0;
        side.LateralityValue = read(0x0020, 0x0060, 60);
        if (side.LateralityValue.empty())
            side.LateralityValue = read(0x0020, 0x0062, 60);
        if (side.LateralityValue.empty())
            side.LateralityValue = read.sequence("5200,9229,0/0020,9071,0/0020,9072,-1", 60);
        if (side.LateralityValue.empty())
            side.LateralityValue = LateralityFromViewPosition(read(0x0018, 0x5101, 60));
        side.ProtocolName = read(0x0018, 0x1030, 63);
        side.PatientOrientation = read(0x0020, 0x0020, 60);
        side.SeriesDescription = t.seriesDescription;
        t.laterality = DecideLaterality(side);

        t.sopInstanceUid = read(0x0008, 0x0018, 120);
        t.frameOfReferenceUid = read(0x0020, 0x0052, 120);
        t.studyUid = read(0x0020, 0x000D, 120);
        t.sliceLocation = read(0x0020, 0x1041, 120);
        t.frames = read.integer(0x0028, 0x0008);
        slopeText = read(0x0028, 0x1053, 120);
        interceptText = read(0x0028, 0x1052, 120);
        t.photometric = read(0x0028, 0x0004, 120);
        if (read.hasBinary(0x0028, 0x1201) || read.hasBinary(0x0028, 0x1211))
            t.photometric = "PALETTE COLOR";
        t.slope = static_cast<float>(cNumber(slopeText));
        // Fractional intercepts (PET, some MR) keep their fraction.
        t.intercept = static_cast<float>(cNumber(interceptText));
        // An enhanced object keeps its rescale in the functional groups: the
        // image's record takes the first frame's (a frame whose own differs
        // is rendered with its own by the imaging library).
        if (slopeText.empty() && interceptText.empty() && handle != nullptr)
            FrameGroupRescale(lib, handle, 0, t.slope, t.intercept);
        t.hasFrameGroups = HasFrameGroups(lib, handle);
        store.GetDATA(series, image)->SetName(fileName);
        t.fovRotation = read(0x0018, 0x7032, 60);
        t.fovFlip = read(0x0018, 0x7034, 60);
        t.columns = read.integer(0x0028, 0x0011);
        t.rows = read.integer(0x0028, 0x0010);
    });

    // 4a. A file of a folder is the one its row was made from: the patient
    // ID and the SOP instance UID the row was listed by are the file's. A
    // file replaced since (an index that trusted its row) would show another
    // patient under this patient's row: it is not shown, and the folder's
    // rows are read again at its next open.
    if (readFromFile && !fromArchive && handle != nullptr && change->ServerDataset != nullptr) {
        IQVDataset& row = *change->ServerDataset;
        const TQVString filePatient =
            trimmedBlanks(TQVString(std::string(header->PatientID, strnlen(header->PatientID, sizeof(header->PatientID)))));
        const TQVString rowPatient = rowValueText(row, 0x0010, 0x0020);
        const TQVString rowInstance = rowValueText(row, 0x0008, 0x0018);
        if (differ(rowPatient, filePatient) || differ(rowInstance, trimmedBlanks(t.sopInstanceUid))) {
            QV_LOG(QV_LOG_WARN, "BildInSpeicher: " << fileName << " no longer matches the row it was listed by "
                                                   << "(patient ID " << filePatient << ", row " << rowPatient
                                                   << "; SOP instance UID " << t.sopInstanceUid << ", row "
                                                   << rowInstance << "): not shown (serie:" << series
                                                   << ", image: " << image << ")");
            store.SetHDO(series, image, HdoMarker(HDO_FAILED), true);
            if (Calls.RowNoLongerMatches)
                Calls.RowNoLongerMatches(fileName);
            return -1;
        }
    }

    // 5. Size and field of view.
    change->Columns = t.columns;
    change->Rows = t.rows;
    const int32_t rotation = TruncateToInt(cNumber(t.fovRotation));
    const bool flip = !t.fovFlip.empty() && (t.fovFlip[0] == 'Y' || t.fovFlip[0] == 'y');
    // Without an object the turns wait for the read that brings one: turning
    // now would turn the image a second time then, with stale sizes and sides.
    const bool hasObject = handle != nullptr;
    if (m_settings.UseFieldOfView && hasObject)
        RotateImageOrientation(series, image, rotation, flip);

    // 6. Pixel-data offset and the byte order of two CT models.
    GuardedCall(GuardTexts::Standard("BildInSpeicher ulma toshiba"), [&] {
        int32_t length = 0;
        change->PixelDataOffset =
            handle != nullptr && lib.P_GetDOOffsetEx != nullptr ? lib.P_GetDOOffsetEx(handle, &length) : 0;
        if (m_settings.SwapToshibaBigEndian && readFromFile)
            SwapToshibaPixelData(series, image);
    });

    // 7. Patient orientation.
    GuardedCall(GuardTexts::Standard("BildInSpeicher TLPatOrientation"), [&] {
        char text[255] = {};
        if (handle != nullptr && lib.P_GetPatOrientation != nullptr)
            lib.P_GetPatOrientation(handle, change->OrientationLabels, text);
    });

    // 8. Pixel spacing.
    change->PixelSpacing = ParsePixelSpacing(t.spacing);

    // 9. Dose reports (only ever set here).
    const TQVString description = AnsiLowerCase(trimmedBlanks(t.seriesDescription));
    if (description == "patient protocol" || description == "patientenprotokoll" ||
        description == "patienten protokoll" ||
        AnsiLowerCase(trimmedBlanks(t.imageType)).find("dose_info") != std::string::npos)
        change->DoseReport = true;

    // 10. Series and image fields.
    record->BodyPart = t.bodyPart;
    record->SeriesDescription = t.seriesDescription;
    record->SeriesNumber = QVAtoi(t.seriesNumber);
    record->AcquisitionNumber = QVAtoi(t.acquisitionNumber);
    record->SeriesInstanceUID = t.seriesUid;
    change->SliceLocation = cNumber(t.sliceLocation);
    change->CurrentFrame = 0;
    change->FrameCount = t.frames;
    // An enhanced object's spacing, position and orientation stand in its
    // functional groups; the record describes the first frame until another
    // is shown.
    change->HasFrameGroups = t.hasFrameGroups;
    change->GroupsFrame = 0;
    if (t.hasFrameGroups)
        TakeFrameGeometry(lib, handle, 0, *change);

    // 11. Mammography side and turn; 12. a stored quarter turn otherwise.
    const bool mammo = record->ItemData != nullptr && record->ItemData->IsMammo() != 0;
    if (mammo) {
        if (!t.laterality.empty() && (t.laterality[0] == 'l' || t.laterality[0] == 'L'))
            record->MammoSide = 2;
        else if (!t.laterality.empty() && (t.laterality[0] == 'r' || t.laterality[0] == 'R'))
            record->MammoSide = 1;
        if (hasObject && m_settings.UseMammoRotation && rotation == 0 && !flip && t.sopClass != SecondaryCaptureClass &&
            header->DisplayWidth > header->DisplayHeight) {
            if (record->MammoSide == 2)
                RotateImageOrientation(series, image, -90, false);
            else if (record->MammoSide == 1)
                RotateImageOrientation(series, image, 90, false);
        }
    } else if (hasObject) {
        const int16_t* s = change->Orientation;
        if ((s[1] == 1 && s[2] != 2) || (s[3] == 1 && s[4] == 2) || (s[5] == 1 && s[6] != 2) ||
            (s[7] == 1 && s[8] == 2))
            std::swap(header->DisplayWidth, header->DisplayHeight);
    }

    // 13. Identities.
    if (record->SeriesInstanceUID.empty())
        record->SeriesInstanceUID = TQVString(record->SeriesNumber);
    change->StudyInstanceUID = t.studyUid;
    change->SOPInstanceUID = t.sopInstanceUid;
    change->FrameOfReferenceUID = t.frameOfReferenceUid;
    change->Photometric = AnsiUpperCase(t.photometric);
    if (change->FrameCount <= 0)
        change->FrameCount = 1;

    // 14. Control record.
    cw->Valid = 1;
    ctrl->ConvertMode[0] = 3;
    ctrl->ConvertMode[1] = 2;
    ctrl->ConvertMode[2] = 0;
    ctrl->BitDepth = header->BitDepth;
    ctrl->BytesPerSample = std::max(1, static_cast<int32_t>(std::ceil(header->BitDepth * 0.125)));
    ctrl->Width = header->DisplayWidth;
    ctrl->Height = header->DisplayHeight;
    if (handle != nullptr && lib.P_GetDOOffsetEx != nullptr) {
        int32_t length = 0;
        ctrl->PixelDataOffset = lib.P_GetDOOffsetEx(handle, &length);
    }
    ctrl->ConvertOptions = 208;

    // 15. Windows. A read replaces the file's own entries; the ones the
    // program made ("Manuell") stay, and the entry in use stays valid.
    TVoiLutParamList programEntries;
    TVoiLutParamList oldFileEntries;
    for (VoiLutParam* entry : change->VoiLutParmList)
        (isProgramWindow(entry) ? programEntries : oldFileEntries).push_back(entry);
    VoiLutParam* const oldCurrent = change->CurrentVoiLut;
    const auto oldCurrentAt = std::find(oldFileEntries.begin(), oldFileEntries.end(), oldCurrent);
    change->VoiLutParmList.clear();
    DcmFileFormat* fileObject = nullptr;
    if (handle != nullptr && lib.P_ReadWindowParameter != nullptr)
        lib.P_ReadWindowParameter(handle, &change->VoiLutParmList, &fileObject, 0, 1, 0);
    const size_t fileEntryCount = change->VoiLutParmList.size();
    if (fileObject != nullptr) {
        if (change->KeptFileFormat != nullptr && change->KeptFileFormat != change->DisplayFileFormat &&
            lib.P_DeleteFileFormat != nullptr)
            lib.P_DeleteFileFormat(change->KeptFileFormat);
        change->KeptFileFormat = fileObject;
        if (DcmDataset* dataset = fileObject->getDataset()) {
            const DcmXfer syntax(dataset->getOriginalXfer());
            change->Encapsulated = syntax.isEncapsulated();
            change->TransferSyntaxName = syntax.getXferName();
            change->TransferSyntaxUID = syntax.getXferID();
        }
    }
    change->VoiLutParmList.insert(change->VoiLutParmList.end(), programEntries.begin(), programEntries.end());
    if (oldCurrentAt != oldFileEntries.end()) {
        const size_t at = static_cast<size_t>(oldCurrentAt - oldFileEntries.begin());
        change->CurrentVoiLut = at < fileEntryCount ? change->VoiLutParmList[at] : nullptr;
    } else if (std::find(programEntries.begin(), programEntries.end(), oldCurrent) == programEntries.end()) {
        change->CurrentVoiLut = nullptr;
    }
    for (VoiLutParam* entry : oldFileEntries)
        if (entry != nullptr && lib.P_DeleteVoiLutParam != nullptr)
            lib.P_DeleteVoiLutParam(entry);
    if (image == 1 && !record->ShareChanges)
        SelectInitialWindow(series, image);
    else
        SelectWindowLikeFirstImage(series, image);

    // 16. Rescale.
    cw->Valid = 1;
    cw->RescaleSlope = t.slope == 0.0f ? 1.0f : t.slope;
    cw->RescaleIntercept = t.intercept;

    // 17. The window text of this read (one line per image).
    change->WindowTexts.clear();
    change->WindowTexts.push_back(TQVString(cw->Width) + BrokenBar + TQVString(cw->Centre));
    change->RestoreWindow = restoreWindow;

    // 18. Presentation states.
    try {
        const std::vector<IQVDataset*> states =
            Calls.FindPresentationStates
                ? Calls.FindPresentationStates(record->TreeItem, change->StudyInstanceUID, change->SOPInstanceUID)
                : std::vector<IQVDataset*>{};
        for (IQVDataset* state : states)
            if (Calls.ApplyPresentationState)
                Calls.ApplyPresentationState(state, series, image, 0);
    } catch (const Exception& e) {
        QV_LOG(QV_LOG_ERROR, "Exception reading Presentation States: " << e.Message);
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_ERROR, "Exception reading Presentation States: " << e.what());
    } catch (...) {
        QV_LOG(QV_LOG_ERROR, "Unknown Exception reading Presentation States");
    }
    return 0;
}
