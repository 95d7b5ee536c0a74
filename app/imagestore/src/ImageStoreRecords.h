#pragma once
// The records the image store keeps per series, image and frame. Every record
// belongs to the store (TDataMan) and is freed only by its delete operations;
// what a record points to belongs to the record, except the navigation item
// data and tree item of a series and the imaging library's objects, which go
// back to the library when the record is freed.
//
// Numbering: series slots 0..998 (999 = no series; a series takes an even slot
// and its scout companion the odd slot after it); images 1..ImageCount (at most
// 4998), plus image 0 that every series has and no viewer shows; frames
// 0..FrameCount-1.
//
// The records shared with the imaging library (tagCtrl, tagCW, tagData,
// VoiLutParam, the frame part of tagFrameData) come from ImagingRecords.h; the
// frame's display bitmap is a BITMAPHANDLE.

#include "BQVAnnotation.h"
#include "IQVDataset.h"
#include "ImagingRecords.h"
#include "LeadBitmap.h"
#include "OverlayLayout.h"
#include "TQVString.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QImage;        // a picture the tile painter keeps with a series
class TItemData;     // navigation item data of a series (navigator); not owned here
class TElTreeItem;   // navigation tree item of a series (navigator); not owned here

// Annotations of a frame or a series; the list owns them.
using TAnnotationList = std::vector<std::unique_ptr<BQVAnnotation>>;
// A list of texts (the class library's string list).
using TTextList = std::vector<TQVString>;

constexpr int32_t NO_SERIES_SLOT = 999;       // a viewer window without a series
constexpr int32_t MAX_SERIES = 1000;          // slots 0..999
constexpr int32_t MAX_IMAGE_NUMBER = 4998;    // images 1..4998
constexpr int32_t COMPANION_SLOT_OFFSET = 1;  // from a series' slot to its scout companion's

// One per series.
struct SerieBilder
{
    SerieBilder();
    ~SerieBilder();
    SerieBilder(const SerieBilder&) = delete;
    SerieBilder& operator=(const SerieBilder&) = delete;

    int32_t ImageCount = 0;
    bool ShareChanges = false;
    bool ScoutLinesAlways = false;
    bool ShowScoutLines = false;
    TQVString BodyPart;
    TQVString SeriesDescription;
    // A reconstructed series' UID, description and number, made with its
    // first image (empty: not yet made).
    TQVString ReconstructionTexts[3];
    int32_t SeriesNumber = 0;
    TQVString SeriesInstanceUID;
    int32_t AcquisitionNumber = 0;
    int32_t ScoutImage = -1;                // image of the companion slot, -1 none
    std::unique_ptr<QImage> OverviewMask;   // mammography overview mask (tile painter)
    std::unique_ptr<QImage> OverviewBitmap; // mammography overview picture
    bool AnnotationsAllImages = false;
    bool ShowAllScoutLines = false;
    bool ShowAnnotationLegend = false;
    bool HasOverlayPlanes = false;
    bool ShowOverlayPlanes = false;
    TItemData* ItemData = nullptr;          // not owned
    TElTreeItem* TreeItem = nullptr;        // not owned
    bool SyncScroll = false;
    bool SyncReferenceSet = false;
    float SyncReference[3] = {};
    bool EdgeEnhancement = false;
    int32_t EdgeDivisor = 12;
    int32_t EdgeStrength = 1;
    bool IsReconstructed = false;
    int32_t SourceSeries = -1;
    int32_t SeriesKind = 0;
    bool MprVariant1 = false;
    bool MprVariant2 = false;
    bool MprVariant3 = false;
    bool MprVariant4 = false;
    TAnnotationList SeriesAnnotations;
    int32_t MammoSide = 0;                  // 1 right breast, 2 left breast
    // The rescale values of the series' images, as the reconstruction
    // compared them: whether they differ, and the scale chosen then.
    bool RescaleCompared = false;
    bool RescaleVarying = false;
    float ChosenSlope = 0.0f;
    float ChosenIntercept = 0.0f;
    bool ShowPRGraphics = false;
};

// One per image: its display and geometry state.
struct DataChange
{
    DataChange();
    ~DataChange();
    DataChange(const DataChange&) = delete;
    DataChange& operator=(const DataChange&) = delete;

    static constexpr int ORIENTATION_SLOTS = 9;

    bool bInvalidFile = false;
    bool Offline = false;
    // The archive did not deliver the file within the loader's wait.
    bool ArchiveUnanswered = false;
    TQVString StateText;
    TQVString StateTextMore;
    bool ActiveImage = false;
    bool FollowsSeriesChanges = false;
    bool Marked = false;
    bool Inverted = false;
    bool DoseReport = false;
    bool WindowChanged = false;
    bool RestoreWindow = false;
    // Slots 1..8 hold a permutation of 1..8 (slot n = n: the image as stored
    // in its file); slot 0 takes no part.
    int16_t Orientation[ORIENTATION_SLOTS] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    float PixelSpacing = 0.0f;
    bool SpacingFromImager = false;
    TQVString SOPInstanceUID;
    TQVString FrameOfReferenceUID;
    TQVString StudyInstanceUID;
    TTextList Texts;                        // a string list of the image
    TTextList ScoutCandidates;              // on image 1: scout image numbers as texts
    int32_t ReconstructionValue = 0;
    TTextList WindowTexts;
    TVoiLutParamList VoiLutParmList;        // entries go back to the imaging library
    VoiLutParam* CurrentVoiLut = nullptr;   // an entry of VoiLutParmList
    int32_t ScanHeaderValue = 0;
    int32_t ScanImageNumber = 0;
    float ImagePosition[3] = {};
    float RowCosines[3] = {};
    float ColumnCosines[3] = {};
    float RowSpacing = 0.0f;
    float ColumnSpacing = 0.0f;
    int16_t ScanRows = 0;
    int16_t ScanColumns = 0;
    int32_t PanX = 0;
    int32_t PanY = 0;
    int32_t Columns = 0;
    int32_t Rows = 0;
    double ZoomOffset = 0.0;
    double FitPercent = 0.0;
    bool ScoutLinesDrawn = false;
    int32_t PrintValue = 0;
    double SliceLocation = 0.0;
    // Written by a cine thread while the GUI thread reads it.
    std::atomic<int32_t> CurrentFrame{0};
    int32_t FrameCount = 1;
    // An enhanced object: its frames' values come from its functional groups
    // and may differ from frame to frame. The geometry fields above and the
    // composed texts then describe frame GroupsFrame.
    bool HasFrameGroups = false;
    int32_t GroupsFrame = 0;
    bool Requested = false;
    // The image's composed texts, made when they are first composed: a
    // series holds records for thousands of images it may never show, and
    // two layouts each were most of what a record of an image weighed.
    std::unique_ptr<OverlayLayout> ScreenOverlay;
    std::unique_ptr<OverlayLayout> PrintOverlay;
    std::unique_ptr<IQVDataset> ServerDataset;
    bool EdgeApplied = false;
    bool EdgeRedo = false;
    bool CursorMarkShown = false;
    int32_t CursorMarkX = 0;
    int32_t CursorMarkY = 0;
    int32_t CursorMarkSeries = 0;
    int32_t CursorMarkImage = 0;
    TQVString Photometric;
    int32_t PixelDataOffset = 0;
    bool LossyCompressed = false;
    bool ColorImage = false;
    bool WindowSelected = false;
    DcmFileFormat* DisplayFileFormat = nullptr;  // the library's; P_DeleteFileFormat
    DcmFileFormat* KeptFileFormat = nullptr;     // the library's; P_DeleteFileFormat unless == DisplayFileFormat
    ZvDecodedImage* KeptImage = nullptr;         // the library's; P_DeleteImage
    bool Encapsulated = false;
    TQVString TransferSyntaxName;
    TQVString TransferSyntaxUID;
    TFrameTable FrameLengths;
    TFrameTable FrameOffsets;
    char OrientationLabels[64] = {};             // texts at bytes 0, 8, 16 and 24
};

class FileNameIndex;

// One per image: the image's file name; empty means no file. A leading "#"
// marks a file the archive delivers.
struct tagDATA
{
    static constexpr size_t SIZE = 2664;        // characters including the terminator

    // The characters can be read but not written: SetName is the one writer,
    // so the store's index of the names it holds cannot fall out of step.
    class NameChars
    {
    public:
        char operator[](size_t at) const { return m_chars[at]; }
        const char* data() const { return m_chars; }

    private:
        friend struct tagDATA;
        char m_chars[SIZE] = {};
    };

    NameChars FileName;

    tagDATA() = default;
    // A copy has the name but belongs to no index; an assignment renames.
    tagDATA(const tagDATA& other) : FileName(other.FileName) {}
    tagDATA& operator=(const tagDATA& other);
    ~tagDATA();

    std::string_view Name() const;
    // Stores the name, cut at a character boundary to fit; false when it was cut.
    bool SetName(std::string_view name);

    // The store's records enter its name index when made and leave it when freed.
    void JoinIndex(FileNameIndex* index);

private:
    FileNameIndex* m_index = nullptr;
};

// How many of the store's file records hold each non-empty name, so that the
// search for another image of the same file skips the walk over every record
// when none holds it.
class FileNameIndex
{
public:
    FileNameIndex() = default;
    FileNameIndex(const FileNameIndex&) = delete;
    FileNameIndex& operator=(const FileNameIndex&) = delete;

    void Add(std::string_view name);
    void Remove(std::string_view name);
    bool Holds(std::string_view name) const;
    // Number of different names held (for checks).
    size_t Size() const { return m_counts.size(); }

private:
    struct Hash
    {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, size_t, Hash, std::equal_to<>> m_counts;
};

// One per frame: the library's part (the frame's own object and two flags)
// and the program's annotation lists.
struct tagFrameDataEx : tagFrameData
{
    TAnnotationList Annotations;
    TAnnotationList PRGraphics;               // presentation-state graphics
};

// The record of an image whose object was moved out of the address space:
// a copy of the object's bytes in pages that are not mapped while it is out.
// Made zero; giving the pages back is the restore's work, not the record's.
struct OutSourceParams
{
    void* Address = nullptr;    // where the pages are mapped, only during one copy
    size_t ByteSize = 0;        // size of the object's block
    size_t PageCount = 0;       // whole pages holding ByteSize bytes
    void* PageArray = nullptr;  // the pages themselves (an anonymous shared mapping)
};
