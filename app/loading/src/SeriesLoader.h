#pragma once
// Reading the images of the open series into the image store: the series'
// image list and its order, an image's object from the decoded objects, the
// archive or the disc with its header values (BildInSpeicher), the
// decoded-object cache, whole files and single frames from the archive or
// the disc, the small orientation steps of a read, the prefetch around a
// shown image and the image checks of a load and a display. One loader per
// process, made by the controller form at start; what
// lies above it (reconstructions, presentation states, the viewer windows'
// series, the interface's message loop) comes in through its calls.

#include "ImagingEntries.h"
#include "LeadBitmap.h"
#include "SeriesImageRow.h"
#include "TQVString.h"
#include "WinGdiTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class DcmTagKey;
class DecodedObjectCache;
class FileReadAhead;
class IQVDataset;
class TDataMan;
class TElTreeItem;
class TItemData;
struct DataChange;
struct QVIODServer;
struct SerieBilder;
struct SeriesLoadState;

// What the store half of one image step of a series load leaves the
// viewer's half.
struct SerieImageRead
{
    // The slot was released while the image loaded (handlers run while
    // messages were processed): its records are gone and the load ends.
    bool released = false;
    // The slot's records and the image's after the step; null when released.
    SerieBilder* record = nullptr;
    DataChange* change = nullptr;
};

// The settings image reading follows. Each is read where it is kept at every
// use: the settings dialog and the server's settings file change them while
// the program runs.
struct SeriesLoadingSettings
{
    const bool& AllowCloneHDO;
    const bool& ConvertLittleEndian;
    const bool& PatientNameToTitle;
    const bool& UseFieldOfView;
    const bool& SwapToshibaBigEndian;
    const bool& UseMammoRotation;
    const bool& LoadOnlyFirstImage;
    const bool& CacheMammos;
    const bool& KeepOffisDatasetinMemory;
    const bool& KeepOffisImageinMemory;
    const int32_t& DICOMHeaderReadSize;
    // The image list sorts by slice position within a series.
    const bool& OrientationSortEnabled;
    // Images are synchronised by their position: the slice value of their
    // geometry is left at 0.
    const bool& SyncImagePositionPatient;
    // An ultrasound image without pixel spacing takes the spacing of its
    // first region given in centimetres.
    const bool& PhysicalDeltaEnabled;
    // A mammography series' magnification mark is looked for in its header.
    const bool& CheckMammoEnlargement;
    // A mammography series row without a description gets "<view>
    // <orientation>".
    const bool& ReplaceMammoSeriesDescription;
    // A CT image of a short series whose histogram has two values only is
    // marked a dose report (for the patient protocol).
    const bool& UseHistogramForPatientProtocol;
    const int32_t& MaxPatProtocolImagesInSeries;
    // The images around the one shown are asked of the archive ahead of
    // their display (only while a series loads its first image alone), this
    // many at a time.
    const bool& PrefetchImages;
    const int32_t& PrefetchImageCount;
    // An image already decoded from the same file may be copied instead of
    // decoded again.
    const bool& ReuseIdenticalImages;
    // Not a setting: set while an item is being opened. The images the
    // opening needs go first; prefetching waits for it.
    const bool& ItemOpening;
    // Without the database a series item's images are not queried: its
    // image list stays empty.
    const bool& UseDatabase;
    // The display flags a loaded series starts with: scout lines of every
    // image of an MR, CT or PT series and on all its images, the annotation
    // legend.
    const bool& ScoutAllLines;
    const bool& ScoutScanlinesAllImages;
    const bool& AnnoLegend;
};

// The calls a read makes into what lies above the loader or outside the
// program. Tests replace single members.
struct SeriesLoaderCalls
{
    // The data server an archive file of the named server comes from (null:
    // none connected).
    std::function<QVIODServer*(const TQVString& serverName)> DataServer;
    // Lets the interface process its messages while an archive file is awaited.
    std::function<void()> ProcessMessages;
    // The slots of the series the viewer windows show (visibleOnly: only the
    // visible windows).
    std::function<std::vector<int32_t>(bool visibleOnly)> ViewerSeriesSlots;
    // Computes one image of a reconstructed series into the store.
    std::function<void(int32_t series, int32_t image)> ReconstructImage;
    // The presentation-state datasets of the image's study that reference
    // the image, and the application of one of them to a frame.
    std::function<std::vector<IQVDataset*>(TElTreeItem* item, const TQVString& studyInstanceUid,
                                           const TQVString& sopInstanceUid)>
        FindPresentationStates;
    std::function<void(IQVDataset* dataset, int32_t series, int32_t image, int32_t frame)> ApplyPresentationState;
    // Fills the loader's SelectedList for a series item (from its image
    // cache or by the archive's image query); empty: GetSeries.
    std::function<void(TItemData* item)> ListSeries;
    // Starts the timer that takes an offline series' images off the server
    // (false when there is none).
    std::function<bool(int32_t series)> StartMakeOfflineTimer;
    // Asks the archive for the images of the series a request names; the
    // answer's rows land in SelectedList.
    std::function<void(IQVDataset* request)> QueryImages;
    // Sets the mark of the item's study in the side panel.
    std::function<void(TItemData* item, uint8_t mark)> SetSidePanelStudyMark;
    // Composes the text overlay of a loaded image (print: the print page's).
    std::function<void(int32_t series, int32_t image, bool print)> AddOverlayInfo;
    // A file read from disc is no longer the one its row was made from: the
    // index that listed it is to be read again.
    std::function<void(const TQVString& file)> RowNoLongerMatches;
};

// The loader's longest wait for a file of the archive (docs/setup.md lists
// the bounds).
constexpr int32_t ArchiveAnswerTimeoutMs = 60000;

class SeriesLoader
{
public:
    // store: where the image store is kept (the start-up makes it after the
    // loader; tests put their own there); entries: the imaging library's
    // entry points, filled by the start-up.
    SeriesLoader(TDataMan* const& store, const TImagingEntries& entries, const SeriesLoadingSettings& settings,
                 SeriesLoaderCalls calls);
    ~SeriesLoader();

    SeriesLoader(const SeriesLoader&) = delete;
    SeriesLoader& operator=(const SeriesLoader&) = delete;

    // What the series load works through: a row, with its own dataset, for
    // each image in the order they will be shown. The image query fills it,
    // or a series item's image cache does (then only the rows the store
    // loads, the first MAX_IMAGE_NUMBER).
    SeriesImageRows SelectedList;
    // Lists the images of a series item into SelectedList: the copies in
    // the item's image cache when it has some (not sorted again), nothing for
    // a report, else the rows of an image query for the series (or for the
    // item's image range), sorted, freed of duplicates and cached in the item.
    void GetSeries(TItemData* item);
    // What follows an image answer in SelectedList: the plane check, the
    // sort, the duplicates removed, and copies of the rows stored in the
    // item when it has none yet.
    void FinishImageList(TItemData* item);
    // Sets MixedPlanes from the list's rows (an empty list leaves it).
    void CheckMixedPlanes();
    // Of neighbours with one SOP instance UID only the last stays.
    void RemoveDuplicateImages();
    // 60 axial, 61 coronal, 62 sagittal, 63 undetermined; the position tag
    // to sort by and whether it sorts ascending.
    static int32_t GetSliceSortKey(IQVDataset* dataset, DcmTagKey& positionTag, bool& ascending);
    // The plane key of a loaded image from its direction cosines (63 when
    // the store has no such image).
    int32_t GetImagePlaneKey(int32_t series, int32_t image);
    // Whether the last list checked holds images of more than one plane: its
    // sort then leaves the slice positions out.
    bool MixedPlanes = false;

    // Makes the slot's records for count images; betweenImages runs between
    // two of them. False when they were not all made (the slot was released
    // meanwhile, or an error was logged).
    bool GetStructMem(int32_t series, int32_t count, const std::function<void()>& betweenImages = {});
    // The store half of loading the series listed in SelectedList into the
    // slot: its records (at most MAX_IMAGE_NUMBER images) with copies of the
    // rows' datasets, the file references in list order (one too long for
    // the store refused as empty), the requests still awaited from an
    // earlier load kept, and for an item of the navigator's patient tree the
    // archive requests of the images read first, sent on the server's
    // control connection. The state the viewer's half continues with (its
    // window and loadAll left to it); null when no records were made.
    std::unique_ptr<SeriesLoadState> MakeSerieRecords(int32_t series, TElTreeItem* treeItem, TItemData* itemData,
                                                      QVIODServer& server);
    // The store half of one step of the load's read loop, image i (from 0):
    // a navigator series' geometry from the archive row; else for the images
    // read now (every one with loadAll, the first one otherwise) the file
    // into the store with its geometry and text overlay, then moved out as
    // the store's memory rule says; the image's file name; the messages
    // processed. When the slot was released before or during the step the
    // load's next index goes to its end and the answer says so.
    SerieImageRead ReadSerieImage(SeriesLoadState& load, int32_t i);
    // The display flags of a loaded series on its records: an MR, CT or PT
    // image follows the series' changes, and its first image sets the
    // series' scout lines and shared changes; every image the legend, the
    // overlay planes and the presentation-state graphics. True when the
    // viewer is to show its scout inset as set (the first image of an MR, CT
    // or PT series).
    bool SetSerieDisplayFlags(SerieBilder& record, DataChange& change, int32_t series, bool firstImage);
    // The read-ahead of a load's files while the load runs from its next
    // image to end: when every image is read from disc (not a navigator
    // series, more than one image to go, headers read in part), workers read
    // the files after the first whole ahead of this thread, which reads the
    // headers; a load nested in the messages processed meanwhile has its own
    // and gives this one back when it ends.
    class SerieReadAhead
    {
    public:
        SerieReadAhead(SeriesLoader& loader, const SeriesLoadState& load, int32_t end);
        ~SerieReadAhead();
        SerieReadAhead(const SerieReadAhead&) = delete;
        SerieReadAhead& operator=(const SerieReadAhead&) = delete;

    private:
        SeriesLoader& m_loader;
        std::unique_ptr<FileReadAhead> m_readAhead;
        FileReadAhead* m_outer;
    };

    // Series objects and header values from the archive or the disc. Each
    // lists the series into SelectedList (the device name and the views take
    // a cached series' first file without listing it) and runs once per
    // item: its marks in the rows say it ran. A wait for the archive ends at
    // ArchiveWaitLimitMs without marks, so the next call asks again.
    // Every object of the series into the item's PresentationStates.
    void FetchSeriesDatasets(TElTreeItem* seriesItem);
    // The device model name (else the manufacturer) of the study's first
    // image into the study row as (0008,1090).
    void FetchStudyDeviceName(TElTreeItem* studyItem);
    // View, laterality, orientation, magnification mark and time of the
    // first image of every series of a mammography study into the series
    // rows; then the whole tree is sorted again.
    void ReadMammoViews(TElTreeItem* studyItem);

    // Reading one image into memory: the object from the decoded objects,
    // the archive or the disc, its header values, laterality, dose-report
    // mark, first window and presentation states. Result -1 when a
    // reconstructed image could not be computed, else 0 (the HDO entry tells
    // what was obtained). A call for an image whose read is under way (a
    // wait let a repaint in) returns 0 at once and changes nothing.
    int32_t BildInSpeicher(const TQVString& fileName, bool fromArchive, int32_t series, int32_t image,
                           bool restoreWindow);
    // The object already decoded for a file, from the decoded-object cache
    // or among the loaded images (share: the store keeps it and the answer
    // is only looked at; else a clone, the image moved out).
    HGLOBAL FindDecodedObject(const TQVString& fileName, bool share);
    // The first character upper case, the rest lower case.
    static TQVString Capitalize(const TQVString& text);

    // The decoded-object cache (made on first use). A handle is an HGLOBAL,
    // that is a struct GlobalMemoryBlock*.
    void CheckIfWeCanCache(TElTreeItem* item);
    void addtoHDOCache(const TQVString& fileName, HGLOBAL handle, int32_t image, int32_t series);
    HGLOBAL getHDOfromCache(const TQVString& fileName, bool erase);
    void clearHDOCache();
    static HGLOBAL cloneHDO(HGLOBAL handle);
    void FreeCachedDicomObjects();

    // Frames and files. Frame 0 or below: the whole file; k >= 1: the bytes
    // of frame k alone.
    HGLOBAL getFrameDO(int32_t series, int32_t image, int32_t frame, bool fromArchive);
    // A block, -1 (empty name, or no whole file within ArchiveWaitLimitMs:
    // the image's ArchiveUnanswered is then set), -4 (the archive has no
    // content) or 0 (no data server, StopFlag, a frame's time-out, no byte
    // range for the frame, or a wait for the same request already under way).
    HGLOBAL ReceiveFileFromArchive(const TQVString& fileName, int32_t series, int32_t image, int32_t frame);
    // A block, -1 (empty name) or 0 (not opened, size not read, short read,
    // or no byte range for the frame).
    HGLOBAL ReadFileFromDisc(const TQVString& fileName, int32_t series, int32_t image, int32_t frame);
    static void ReadImageSizeFromFile(const TQVString& fileName, int32_t& frames, int32_t& bits, int32_t& columns,
                                      int32_t& rows);
    void GetFrameRange(int32_t series, int32_t image, int32_t frame, int32_t pixelDataOffset, int32_t& length,
                       int32_t& offset);
    int32_t GetFrameByteSize(int32_t series, int32_t image);
    void AppendFrameRange(int32_t series, int32_t image, int32_t frame, const TQVString& fileName, TQVString& text);
    void AppendExpectedSize(int32_t series, int32_t image, const TQVString& fileName, TQVString& text);
    // Asks the archive ahead for the images around the one shown (1.5 times
    // PrefetchImageCount after the first image, half of it either side of a
    // later one) and for the next frames of a multi-frame image; each request
    // once. Nothing while prefetching is off, an item opens, every image is
    // loaded at once, the series is not of the navigator's tree or its data
    // server lacks a connection.
    void PrefetchAround(int32_t series, int32_t image);

    // Where an image lies in the patient: position, direction cosines,
    // spacings and size from the archive's image row (ReadGeometryTags) or
    // from the image's own object (AddScanlineInfoToStruct, with the retired
    // elements and the ultrasound regions as fallbacks).
    void ReadGeometryTags(IQVDataset* dataset, int32_t series, int32_t image);
    void AddScanlineInfoToStruct(int32_t series, int32_t image);
    void ResetSliceValue(int32_t series, int32_t image);

    // The image checks of a load and a display.
    bool ReuseIdenticalImages() const { return m_settings.ReuseIdenticalImages; }
    // A loaded image of the same file (names compared without case) whose
    // frame is decoded, turned as stored, copied into destination; series
    // and image say which. False when there is none.
    bool CopyIdenticalDecodedImage(const TQVString& fileName, int32_t& series, int32_t& image, int32_t frame,
                                   BITMAPHANDLE* destination);
    // Marks a CT image with a two-valued histogram a dose report.
    void MarkTwoToneImage(int32_t series, int32_t image);
    bool IsMRCTorPT(int32_t series, int32_t image);

    // The orientation steps of a read.
    static float ParsePixelSpacing(const TQVString& text);
    void RotateImageOrientation(int32_t series, int32_t image, int32_t degrees, bool mirror);
    // Window choice and Toshiba byte order.
    void SelectInitialWindow(int32_t series, int32_t image);
    void SelectWindowLikeFirstImage(int32_t series, int32_t image);
    void SwapToshibaPixelData(int32_t series, int32_t image);

    // How long an archive wait lasts at most; then a whole image file is
    // failed (its tile shows that the archive did not deliver it), a frame
    // or a frame table is 0, "ask again at the next display".
    int32_t ArchiveWaitLimitMs = ArchiveAnswerTimeoutMs;
    // The files the series load under way reads next, read ahead on worker
    // threads (owned by the load; null outside one): ReadFileFromDisc takes
    // a whole file from it before it reads one itself.
    FileReadAhead* SeriesReadAhead = nullptr;
    // The decoded-object lookup a read makes; empty: FindDecodedObject.
    std::function<HGLOBAL(const TQVString& fileName, bool share)> FindDecodedObjectCall;
    SeriesLoaderCalls Calls;

private:
    TDataMan* store(const char* operation) const;
    DecodedObjectCache* cache(const char* operation);
    int32_t pixelDataOffsetOf(int32_t series, int32_t image) const;
    // The bits of one frame (bits allocated times samples, rows and
    // columns); 0 when the image's records do not tell.
    int64_t frameBitsOf(int32_t series, int32_t image) const;
    void processMessages() const;
    // The loader's SelectedList made from the series' image cache.
    void listCachedImages(TItemData& item);

    TDataMan* const& m_store;
    const TImagingEntries& m_entries;
    SeriesLoadingSettings m_settings;
    std::shared_ptr<DecodedObjectCache> m_hdoCache;
    // Image keys of the images being read and the archive requests being
    // awaited (a repaint during a wait must not start them again).
    std::vector<int64_t> m_imagesBeingRead;
    std::vector<TQVString> m_requestsBeingAwaited;
    // The last window title set from a patient name.
    TQVString m_lastPatientTitle;
};
