// Adding one file to an import list: a DICOM image becomes a scan-list row,
// an xDT or RTF report a report row of the last patient added.

#include "AddImportFile.h"
#include "OpenRegularFile.h"

#include "ControllerGlobals.h"
#include "DcmtkLogRoute.h"
#include "DicomFileStart.h"
#include "FileReadAhead.h"
#include "GlobalMemory.h"
#include "ImportThumbnailBatch.h"
#include "OfflineThumbnails.h"
#include "QVEnvironment.h"
#include "QVLog.h"
#include "QVPersonName.h"
#include "ScanListRows.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TBDTParser.h"
#include "TDataMan.h"
#include "TListView.h"
#include "TNEWDATAFORM.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <charconv>
#include <cmath>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <future>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// Texts read by element hold at most this many characters.
constexpr int32_t ElementTextLength = 119;

TQVString Trimmed(const std::string& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ')
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ')
        --last;
    return TQVString(text.substr(first, last - first));
}

// The integer at the start of the text (after blanks, with a sign); 0 when
// there is none or it does not fit.
int32_t LeadingInteger(const std::string& text)
{
    const TQVString trimmed = Trimmed(text);
    const char* begin = trimmed.data();
    const char* end = begin + trimmed.size();
    if (begin != end && *begin == '+')
        ++begin;
    int32_t value = 0;
    const auto result = std::from_chars(begin, end, value);
    return result.ec == std::errc() ? value : 0;
}

// The shortest decimal text of the float ("5" for 5.0).
TQVString ShortestNumber(float value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return TQVString(std::string(buffer, result.ptr));
}

TQVString ToText(int64_t value) { return TQVString(std::to_string(value)); }

// A zero-ended text of a fixed record field, never read past the field.
template <size_t N> TQVString FieldText(const char (&field)[N])
{
    return TQVString(std::string(field, strnlen(field, N)));
}

// Reads a file's first bytes into a new movable zeroed block; null with
// `failure` ImportFileNotOpened (errno set) or -3 (no memory).
HGLOBAL ReadBlock(const TQVString& fileName, uint32_t bytes, int32_t& failure)
{
    const int fd = OpenRegularFile(fileName);
    if (fd < 0) {
        failure = ImportFileNotOpened;
        return nullptr;
    }
    HGLOBAL block = GlobalAlloc(GHND, bytes);
    if (block == nullptr) {
        ::close(fd);
        failure = -3;
        return nullptr;
    }
    auto* data = static_cast<char*>(GlobalLock(block));
    size_t done = 0;
    while (data != nullptr && done < bytes) {
        const ssize_t got = ::pread(fd, data + done, bytes - done, static_cast<off_t>(done));
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    GlobalUnlock(block);
    ::close(fd);
    return block;
}

// Empties the scratch image (series 0, image 0) on every way out: the object
// goes back to the imaging library and the store, the header record is zeroed.
// Its window record starts unset for every file: the picture's render chooses
// the window of the file's own pixels and writes it there, and a window left
// from the file before would draw the next one with it (a phantom of values
// 0..6 after a CT all black).
class ScratchImage
{
public:
    ScratchImage(TDataMan& store, const TImagingEntries& entries) : m_store(store), m_entries(entries)
    {
        forgetWindow();
    }
    ~ScratchImage()
    {
        release();
        if (tagData* header = m_store.GetDataStruct(0, 0))
            *header = tagData{};
        forgetWindow();
    }
    ScratchImage(const ScratchImage&) = delete;
    ScratchImage& operator=(const ScratchImage&) = delete;

    void set(HGLOBAL block)
    {
        release();
        m_store.SetHDO(0, 0, block, true);
    }
    HGLOBAL hdo() const { return m_store.PeekHDO(0, 0); }
    void forgetWindow()
    {
        if (tagCW* window = m_store.GetCWStruct(0, 0))
            *window = tagCW{};
    }
    void release()
    {
        HGLOBAL block = hdo();
        if (block == nullptr)
            return;
        if (m_entries.P_FreeOffisDataset != nullptr)
            m_entries.P_FreeOffisDataset(block);
        m_store.SetHDO(0, 0, nullptr, true);
    }
    void littleEndian() const
    {
        if (m_entries.P_GetDOImVrLittleEndian == nullptr)
            return;
        try {
            m_entries.P_GetDOImVrLittleEndian(hdo());
        } catch (const std::exception& e) {
            QV_LOG(QV_LOG_WARN, "AddImportFile: conversion to little endian failed: " << e.what());
        }
    }

private:
    TDataMan& m_store;
    const TImagingEntries& m_entries;
};

// A file's bytes of at least this many are parsed beside the window: a large
// header (or a damaged one the toolkit walks element by element) takes
// seconds, and the window would not answer meanwhile. Smaller ones are parsed
// where they are used: a thread for each of 20,000 small files costs more
// than their parse.
constexpr uint32_t ParseBesideBytes = uint32_t{1} << 20;
// How often the window is let in while a file is parsed beside it.
constexpr auto ParseWaitStep = std::chrono::milliseconds(10);

// Parses the block (not yet in the image store, so nothing the window does
// meanwhile reaches it) on a worker while `meanwhile` runs every few
// milliseconds; the imaging library keeps the parse for the block's later
// calls on this thread. What goes wrong is met again by those calls, which
// say so.
void ParseBeside(const TImagingEntries& entries, HGLOBAL block, uint32_t bytes, const TQVString& fileName,
                 const std::function<void()>& meanwhile)
{
    if (bytes < ParseBesideBytes || entries.P_GetDOInt == nullptr)
        return;
    std::future<void> parsed;
    try {
        parsed = std::async(std::launch::async, [&entries, block, &fileName] {
            DcmtkMessagesOfOneRead complaints(fileName);
            try {
                int32_t frames = 0;
                entries.P_GetDOInt(block, 0x0028, 0x0008, &frames);
            } catch (...) {
                // The read on the caller's thread meets the same failure and
                // tells it; this one only went ahead of it.
            }
        });
    } catch (const std::system_error& e) {
        QV_LOG(QV_LOG_DEBUG, "AddImportFile: no worker to parse " << fileName << " (" << e.what() << ")");
        return;
    }
    while (parsed.wait_for(ParseWaitStep) != std::future_status::ready)
        meanwhile();
    parsed.get();
}

void AddImportReportRow(TListView& list, const TQVString& fileName)
{
    TListItem* item = list.Items().Add();
    item->Caption = LastImportPatientName;
    // A report's row: "UN" up to the series key, which a report has none of.
    item->SubItems.assign(static_cast<size_t>(ScanColumn::SeriesUid), TQVString("UN"));
    SetScanValue(*item, ScanColumn::File, fileName);
    SetScanValue(*item, ScanColumn::BirthDate, LastImportBirthDate);
    SetScanValue(*item, ScanColumn::RowNumber, ToText(ListRowNumber));
}

// Hands the picture of the file in the scratch slot to the batch when it can
// be drawn away from the image store and the forms: it is not the import's
// first picture (which the import draws itself, so that an import stopped
// after its first file keeps that file's row), the image has no frame count
// to write and no overlay plane to burn in, and its paths are known. The job
// takes the scratch slot's window record (unset for each file) and chooses
// the file's window in its own copy. False: the caller makes the picture
// itself.
bool DeferOfflineThumbnail(TNEWDATAFORM& form, const TQVString& fileName, bool marker, bool toTemp,
                           ImportImageRow& row, HGLOBAL hdo, ImportThumbnailBatch& batch)
{
    const tagCtrl* ctrl = form.Context.Store->GetControlStruct(0, 0);
    const tagCW* cw = form.Context.Store->GetCWStruct(0, 0);
    const tagData* header = form.Context.Store->GetDataStruct(0, 0);
    if (ctrl == nullptr || cw == nullptr || header == nullptr ||
        form.Context.Store->GetLeadBitmap(0, 0, 0) == nullptr || batch.Rows() == 0)
        return false;
    const TImagingEntries& entries = form.ImagingEntries;
    OfflineThumbnailRecipe recipe;
    if (entries.P_GetDOInt != nullptr && entries.P_GetDOInt(hdo, 0x0028, 0x0008, &recipe.Frames) < 0)
        recipe.Frames = 0;
    if (recipe.Frames > 1)
        return false;
    BITMAPHANDLE probe;
    probe.Width = 1;
    probe.Height = 1;
    probe.BitsPerPixel = 24;
    if (form.AddOverlayData(hdo, &probe, true))
        return false;
    std::optional<OfflineThumbnailRecipe> retry;
    try {
        recipe.FileName = fileName;
        recipe.Path = OfflineThumbnailPath(fileName, toTemp);
        recipe.Marker = marker;
        recipe.ToTemp = toTemp;
        recipe.TempDir = GetTempDir();
        recipe.DisplayWidth = header->DisplayWidth;
        recipe.DisplayHeight = header->DisplayHeight;
        recipe.MultiFrameCenter = ThumbMultiFrameCenter;
        if (!toTemp) {
            retry = recipe;
            retry->ToTemp = true;
            retry->Path = OfflineThumbnailPath(fileName, true);
        }
    } catch (const std::exception&) {
        return false;
    }
    batch.Add(std::move(row), fileName, std::move(recipe), std::move(retry), *ctrl, *cw);
    return true;
}

} // namespace

int32_t TNEWDATAFORM::SeriesNumberFromUid(const TQVString& uid)
{
    const TQVString text = Trimmed(uid);
    if (text.size() < 2)
        return 0;
    for (size_t i = text.size() - 1; i-- > 0;) {
        if (StopFlag)
            break;
        if (text[i] == '.')
            return LeadingInteger(text.substr(i + 1));
    }
    return 0;
}

void TNEWDATAFORM::GivenNameFromPersonName(const TQVString& name, char* givenPart, size_t capacity)
{
    size_t first = TQVString::npos;
    TQVString given;
    for (size_t i = 0; i < name.size() && !StopFlag; ++i) {
        if (name[i] != '^')
            continue;
        if (first == TQVString::npos) {
            first = i;
        } else {
            given = name.substr(first + 1, i - first - 1);
            break;
        }
    }
    if (given.empty() || givenPart == nullptr || capacity == 0)
        return;
    given = Trimmed(given);
    const size_t length = std::min(given.size(), capacity - 1);
    std::memcpy(givenPart, given.data(), length);
    givenPart[length] = '\0';
}

int32_t TNEWDATAFORM::AddImportFile(const TQVString& fileName, uint32_t& size, TListView* target, uint8_t offline,
                                    ImportThumbnailBatch* batch)
{
    TListView& list = target != nullptr ? *target : *lvTempList;
    TQVString ext = fileName.size() >= 3 ? TQVString(fileName.substr(fileName.size() - 3)) : fileName;
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });

    // A report belongs to the patient of the last image row: the rows
    // before it are added first.
    if ((ext == "bdt" || ext == "rtf") && batch != nullptr)
        batch->Finish();
    if (ext == "bdt") {
        TBDTParser parser(fileName);
        if (parser.HasRecordTypeField() && !LastImportPatientName.empty())
            AddImportReportRow(*lvBDTListTemp, fileName);
        return 0;
    }
    if (ext == "rtf") {
        if (!LastImportPatientName.empty())
            AddImportReportRow(*lvBDTListTemp, fileName);
        return 0;
    }

    if (Context.Store == nullptr) {
        QV_LOG(QV_LOG_ERROR, "AddImportFile: no image store for " << fileName);
        return -1;
    }
    struct stat info {};
    {
        const int fd = OpenRegularFile(fileName);
        if (fd < 0)
            return errno == EINVAL ? -2 : ImportFileNotOpened;
        const bool known = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
        // What does not start like DICOM is never parsed: a file of zeros
        // would be read element by element for minutes, a toolkit warning
        // for every eight bytes.
        std::array<uint8_t, DicomStartBytes> start{};
        const ssize_t got = known ? ::pread(fd, start.data(), start.size(), 0) : 0;
        ::close(fd);
        if (!known)
            return -2;
        if (!StartsLikeDicom(start.data(), got > 0 ? static_cast<size_t>(got) : 0, static_cast<uint64_t>(info.st_size))) {
            QV_LOG(QV_LOG_INFO, "AddImportFile: " << fileName << " does not start like a DICOM file; not read");
            return -1;
        }
        const uint64_t fileSize = static_cast<uint64_t>(info.st_size);
        if (size == 0 || fileSize < size)
            size = static_cast<uint32_t>(std::min<uint64_t>(fileSize, UINT32_MAX));
    }
    // A limit that is not positive would read nothing: the whole file then.
    const uint32_t limit = DICOMHeaderReadSize > 0 ? static_cast<uint32_t>(DICOMHeaderReadSize) : UINT32_MAX;
    uint32_t readLen = limit;
    bool complete = false;
    if (size < limit) {
        readLen = size;
        complete = true;
    }

    // The header record first: fetching it may allocate the slot, which must
    // not happen after the object is stored.
    tagData* headerRecord = Context.Store->GetDataStruct(0, 0);
    if (headerRecord == nullptr) {
        QV_LOG(QV_LOG_ERROR, "AddImportFile: no scratch image for " << fileName);
        return -1;
    }
    tagData& header = *headerRecord;
    ScratchImage scratch(*Context.Store, ImagingEntries);
    int32_t failure = 0;
    // A whole file the scan's workers read, as the file still is.
    HGLOBAL block = nullptr;
    if (complete && ImportReadAhead != nullptr && static_cast<uint64_t>(info.st_size) == readLen)
        block = ImportReadAhead->Take(fileName, &info);
    if (block == nullptr)
        block = ReadBlock(fileName, readLen, failure);
    if (block == nullptr)
        return failure;
    // The toolkit's complaints about this file, told once with their count.
    DcmtkMessagesOfOneRead complaints(fileName);
    ParseBeside(ImagingEntries, block, readLen, fileName, [this] {
        if (ProcessMessagesCall)
            ProcessMessagesCall();
        else if (Application != nullptr)
            Application->ProcessMessages();
    });
    scratch.set(block);
    scratch.littleEndian();

    // A header that cannot be read, for whatever reason, means "not DICOM".
    bool dicom = false;
    bool identified = false;
    try {
        if (ImagingEntries.P_GetDOHeaderInfoEx != nullptr) {
            const int16_t r = ImagingEntries.P_GetDOHeaderInfoEx(scratch.hdo(), &header, 0);
            dicom = r >= 0;
            identified = !(FieldText(header.FamilyName) == "UNKNOWN" && FieldText(header.PatientID) == "UNKNOWN" &&
                           FieldText(header.StudyInstanceUID) == "UNKNOWN");
        }
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_WARN, "AddImportFile: header of " << fileName << " not readable: " << e.what());
    }
    if (!dicom)
        return -1;
    if (!identified) {
        // What it lacks is told whole: its series too, when it has none.
        char series[ElementTextLength + 1] = {};
        const bool seriesKnown = ImagingEntries.P_GetDOString != nullptr &&
                                 ImagingEntries.P_GetDOString(scratch.hdo(), 0x0020, 0x000E, series, sizeof(series)) > 0;
        return seriesKnown ? ImportFileWithoutIdentity : ImportFileWithoutIdentityAndSeries;
    }

    const auto readInt = [this, &scratch](uint16_t group, uint16_t element) {
        int32_t value = 0;
        if (ImagingEntries.P_GetDOInt == nullptr || ImagingEntries.P_GetDOInt(scratch.hdo(), group, element, &value) < 0)
            return 0;
        return value;
    };
    const int32_t frames = readInt(0x0028, 0x0008);
    const int32_t bits = readInt(0x0028, 0x0100);

    // The bytes the object holds: the caller may bound them below the file.
    uint64_t held = readLen;
    if (frames == 0 && !complete) {
        HGLOBAL whole = ReadBlock(fileName, size, failure);
        if (whole == nullptr)
            return failure;
        scratch.set(whole);
        scratch.littleEndian();
        complete = true;
        held = size;
    }
    // Whether the object has a picture to show, told only of a file read
    // whole: a first part may end before its pixel data.
    int16_t pixelKind = 1;
    if (complete && ImagingEntries.P_GetDOPixelKind != nullptr) {
        try {
            pixelKind = ImagingEntries.P_GetDOPixelKind(scratch.hdo());
        } catch (const std::exception& e) {
            QV_LOG(QV_LOG_WARN, "AddImportFile: pixel data of " << fileName << " not told: " << e.what());
        }
    }

    // A whole file whose elements stop before the image is described is
    // damaged; one whose size was read still lists, and its tile says what
    // is wrong. A first part the caller asked for only may end anywhere.
    if (pixelKind == ZV_ERR_DAMAGED && held == static_cast<uint64_t>(info.st_size) &&
        (header.DisplayWidth <= 0 || header.DisplayHeight <= 0))
        return ImportFileDamaged;

    const auto readText = [this, &scratch](uint16_t group, uint16_t element) {
        char buffer[ElementTextLength + 1] = {};
        if (ImagingEntries.P_GetDOString != nullptr)
            ImagingEntries.P_GetDOString(scratch.hdo(), group, element, buffer, sizeof(buffer));
        buffer[ElementTextLength] = '\0';
        return TQVString(std::string(buffer));
    };
    const auto readTextQuiet = [&readText, &fileName](uint16_t group, uint16_t element) {
        try {
            return readText(group, element);
        } catch (const std::exception& e) {
            QV_LOG(QV_LOG_WARN, "AddImportFile: element of " << fileName << " not readable: " << e.what());
            return TQVString();
        }
    };
    const TQVString sopInstanceUid = readTextQuiet(0x0008, 0x0018);
    const TQVString seriesDescription = readTextQuiet(0x0008, 0x103E);
    TQVString studyDescription = readTextQuiet(0x0008, 0x1030);
    const TQVString bodyPart = readText(0x0018, 0x0015);
    const TQVString studyInstanceUid = readText(0x0020, 0x000D);
    const TQVString seriesNumberText = readText(0x0020, 0x0011);
    const TQVString studyTime = readTextQuiet(0x0008, 0x0030);
    const TQVString accessionNumber = readTextQuiet(0x0008, 0x0050);
    TQVString seriesInstanceUid = readText(0x0020, 0x000E);
    if (studyDescription.empty())
        studyDescription = bodyPart;
    if (frames > 1)
        seriesInstanceUid = sopInstanceUid;
    bool scout = false;
    try {
        scout = ImagingEntries.P_IsScout != nullptr && ImagingEntries.P_IsScout(scratch.hdo()) == 1;
    } catch (const std::exception&) {
        scout = false;
    }

    // The row, all but its number and thumbnail.
    if (header.GivenName[0] == '\0')
        GivenNameFromPersonName(FieldText(header.PatientName), header.GivenName, sizeof(header.GivenName));
    int64_t series = LeadingInteger(seriesNumberText);
    if (series == 0)
        series = SeriesNumberFromUid(seriesInstanceUid);
    if (series == 0)
        series = 999;
    series = std::llabs(series);
    header.InstanceNumber = std::fabs(header.InstanceNumber);

    const TQVString family = FieldText(header.FamilyName);
    const TQVString given = FieldText(header.GivenName);
    ImportImageRow row;
    row.List = &list;
    row.Named = !family.empty() || !given.empty();
    ScanRowColumns& columns = row.Columns;
    columns[ScanColumn::PatientId] = FieldText(header.PatientID);
    columns[ScanColumn::StudyDate] = FieldText(header.StudyDate) + "§" + studyInstanceUid;
    columns[ScanColumn::SeriesNumber] = ToText(series);
    columns[ScanColumn::InstanceNumber] = ShortestNumber(header.InstanceNumber);
    columns[ScanColumn::File] = fileName;
    columns[ScanColumn::BirthDate] = FieldText(header.PatientBirthDate);
    columns[ScanColumn::Modality] = FieldText(header.Modality);
    columns[ScanColumn::Sex] = FieldText(header.PatientSex);
    columns[ScanColumn::StudyDescription] = studyDescription;
    columns[ScanColumn::SopInstanceUid] = sopInstanceUid;
    if (row.Named) {
        columns[ScanColumn::SeriesDescription] =
            seriesDescription.size() > 10 ? seriesDescription : seriesDescription + " " + bodyPart;
        columns[ScanColumn::Scout] = scout ? "1" : "0";
    } else {
        columns[ScanColumn::SeriesDescription] = "0";
        columns[ScanColumn::Scout] = "0";
    }
    columns[ScanColumn::SeriesUid] = seriesInstanceUid;
    columns[ScanColumn::Frames] = ToText(frames);
    columns[ScanColumn::BitsAllocated] = ToText(bits);
    columns[ScanColumn::ImageColumns] = ToText(header.DisplayWidth);
    columns[ScanColumn::ImageRows] = ToText(header.DisplayHeight);
    if (pixelKind == 0)
        MarkRowWithoutPicture(columns, RowPicture::None);
    else if (pixelKind == 2)
        MarkRowWithoutPicture(columns, RowPicture::Float);
    columns[ScanColumn::StudyTime] = studyTime;
    columns[ScanColumn::AccessionNumber] = accessionNumber;
    // The rows' caption is the patient's name in the navigator; the corner
    // texts show it through the same function.
    const TQVString shownName = row.Named ? ShownPersonName(FieldText(header.PatientName)) : TQVString();
    row.Caption = shownName.empty() ? TQVString("UNKNOWN") : shownName;

    const bool toTemp = UseDatabase ? offline != 0 : false;
    if (batch != nullptr && DeferOfflineThumbnail(*this, fileName, scout, toTemp, row, scratch.hdo(), *batch))
        return 0;

    TQVString thumbnail;
    try {
        thumbnail = MakeOfflineThumbnail(fileName, scout, toTemp);
    } catch (const std::exception& e) {
        // A medium that cannot be written (a disc, a read-only share) would
        // otherwise lose every image to its thumbnail: the picture goes to
        // the thumbnail folder under TEMP instead.
        bool saved = false;
        if (!toTemp) {
            // A normal case, nothing to act on (a folder import says it
            // once: ImportThumbnailBatch).
            QV_LOG(QV_LOG_DEBUG, "AddImportFile: thumbnail beside " << fileName << " failed (" << e.what()
                                                                    << "); made under TEMP");
            try {
                thumbnail = MakeOfflineThumbnail(fileName, scout, true);
                saved = true;
            } catch (const std::exception& again) {
                QV_LOG(QV_LOG_ERROR, "AddImportFile: thumbnail of " << fileName << " failed: " << again.what());
            }
        } else {
            QV_LOG(QV_LOG_ERROR, "AddImportFile: thumbnail of " << fileName << " failed: " << e.what());
        }
        // A picture that cannot be stored anywhere costs the image only its
        // picture in the lists, never the image itself.
        if (!saved)
            thumbnail.clear();
    }
    scratch.release();
    // In a batch the row follows the rows still waiting for their pictures.
    if (batch != nullptr)
        batch->AddMade(std::move(row), thumbnail);
    else
        AddImportImageRow(row, thumbnail);
    return 0;
}
