#pragma once
// The image store: everything the program holds of the series, images and
// frames in memory, in ten ordered maps under signed 64-bit keys.
//
//   map               key         value
//   series records    series key  SerieBilder
//   object handles    image key   HDO: a handle, HDO_FAILED (-1) or HDO_OUTSOURCED (-2)
//   display state     image key   DataChange
//   control records   image key   tagCtrl
//   window records    image key   tagCW
//   file records      image key   tagDATA
//   header records    image key   tagData
//   display bitmaps   frame key   BITMAPHANDLE
//   frame records     frame key   tagFrameDataEx
//   moved-out objects frame key   OutSourceParams (frame 0 of the image)
//
// Handles: a real handle is owned by the store; the markers -1 (reading
// failed), -2 (moved out) and -4 (no archive content; image reading turns it
// into -1 before it reaches the store) are states and are never freed.
//
// Threads. Everything runs on the GUI thread except the cine threads of the
// viewers, which read SerieBilder and DataChange records and write
// DataChange::CurrentFrame while they play. The rule that keeps them safe:
//   - a cine thread never calls the store; it works on record pointers taken
//     on the GUI thread when playback starts (records are never moved in
//     memory, so those pointers stay valid while the series stays);
//   - before the store frees, moves or exchanges any record of a slot
//     (UnloadSeries, AllocSeries of a loaded slot, UnloadImage, UnloadImages,
//     SwapSeries), it calls BeforeSeriesUnload(slot) on the GUI thread, and
//     the viewer's handler stops and joins every cine thread that plays that
//     slot before it returns. Whoever calls the single delete operations
//     directly on a slot that may be playing runs the hook first.

#include "ImageStoreRecords.h"
#include "ImagingEntries.h"
#include "PhysicalPages.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>

constexpr intptr_t HDO_FAILED = -1;       // reading the image failed
constexpr intptr_t HDO_OUTSOURCED = -2;   // the object was moved out of the address space
constexpr intptr_t HDO_NO_CONTENT = -4;   // the archive has no content for the image

inline HGLOBAL HdoMarker(intptr_t marker) { return reinterpret_cast<HGLOBAL>(marker); }
inline bool IsHdo(HGLOBAL handle, intptr_t marker) { return reinterpret_cast<intptr_t>(handle) == marker; }
// A handle the store owns and frees: neither null nor one of the markers.
inline bool IsRealHdo(HGLOBAL handle) { return !IsGlobalMarker(handle); }
// An object the image has in memory: a handle, or one the memory extension
// moved out (GetHDO brings it back); not a failed read or missing content.
inline bool HoldsObject(HGLOBAL handle) { return IsRealHdo(handle) || IsHdo(handle, HDO_OUTSOURCED); }

class TDataMan
{
public:
    TDataMan();
    // Frees every record still held (the one instance of the program lives
    // until the process ends; other instances clean up after themselves).
    ~TDataMan();

    TDataMan(const TDataMan&) = delete;
    TDataMan& operator=(const TDataMan&) = delete;

    // ---- keys
    static int64_t SeriesKey(int32_t series);
    static int64_t ImageKey(int32_t series, int32_t image);
    static int64_t FrameKey(int32_t series, int32_t image, int32_t frame);
    // Decoding is meant for image keys.
    static int32_t SeriesFromKey(int64_t key);
    static int32_t ImageFromKey(int64_t key);

    // ---- lookups that create on a miss
    // A miss on a free slot allocates the series (AllocSeries); a miss on a
    // loaded series creates only the missing records of that one image with
    // their defaults (and its frame 0), leaves every other image and the
    // image count alone, and logs a warning. Slots outside 0..999 and
    // negative or oversized numbers give null with an ERROR line.
    SerieBilder* GetSerieBilder(int32_t series);
    DataChange* GetDataChange(int32_t series, int32_t image);
    tagCtrl* GetControlStruct(int32_t series, int32_t image);
    tagCW* GetCWStruct(int32_t series, int32_t image);
    tagDATA* GetDATA(int32_t series, int32_t image);
    tagData* GetDataStruct(int32_t series, int32_t image);
    // Frame records are made on their first lookup; the series is not touched.
    BITMAPHANDLE* GetLeadBitmap(int32_t series, int32_t image, int32_t frame);
    tagFrameDataEx* GetFrameData(int32_t series, int32_t image, int32_t frame);

    // ---- lookups that never create
    SerieBilder* HasSerieBilder(int32_t series) const;
    DataChange* HasDataChange(int32_t series, int32_t image) const;
    tagCtrl* HasControlStruct(int32_t series, int32_t image) const;
    tagCW* HasCWStruct(int32_t series, int32_t image) const;
    tagData* HasDataStruct(int32_t series, int32_t image) const;
    // The raw entry: null, -1, -2 or a handle.
    HGLOBAL PeekHDO(int32_t series, int32_t image) const;
    // The handle; a moved-out object is brought back first (null when that
    // fails; the entry then stays -2). -1 is returned as it is.
    HGLOBAL GetHDO(int32_t series, int32_t image);
    const std::map<int64_t, std::unique_ptr<tagDATA>>& GetDATATable() const { return m_data; }
    // Which non-empty file names the file records hold.
    const FileNameIndex& FileNames() const { return m_fileNames; }

    // ---- changes
    // Stores the image's handle. With release set, a real handle in the entry
    // is given back first (never a marker); with release clear the old handle
    // is only dropped from the map (the caller has taken it over). A null
    // handle removes the entry.
    void SetHDO(int32_t series, int32_t image, HGLOBAL handle, bool release);

    // Makes the slot's series record and the records of images 0..count.
    // betweenImages (when set) runs between two images: thousands of them
    // take long enough that the windows must answer meanwhile. False when
    // the slot's record was released or made anew meanwhile: the records
    // are then not all there.
    bool AllocSeries(int32_t series, int32_t count, const std::function<void()>& betweenImages = {});
    void UnloadSeries(int32_t series);
    void UnloadImages(int32_t series, const std::list<int>& images);
    void UnloadImage(int32_t series, int32_t image);
    // Reverses the image order of a series.
    void SwapSeries(int32_t series);

    void deleteSerieBilder(int64_t seriesKey);
    void deleteHDO(int64_t imageKey);
    void deleteMyDataChange(int64_t imageKey);
    void deleteControlStruct(int64_t imageKey);
    void deleteCWStruct(int64_t imageKey);
    void deleteDATA(int64_t imageKey);
    void deleteDataStruct(int64_t imageKey);
    void deleteLeadBitmap(int64_t frameKey);
    void deleteFrameData(int64_t frameKey);

    // ---- memory extension
    void OutsourceImage(int32_t series, int32_t image, int32_t frame);
    HGLOBAL RestoreImage(int32_t series, int32_t image, int32_t frame);
    void checkForOutsourcing();
    // Copies the handle's bytes into new pages described by the record; the
    // handle is left as it is. On failure everything obtained is given back.
    bool CopyToPhysicalPages(HGLOBAL handle, OutSourceParams* params);
    // Copies the pages back into a new block (handle) and gives the pages
    // back. On failure the pages stay as they were and nothing new is kept.
    bool CopyFromPhysicalPages(OutSourceParams* params, HGLOBAL& handle);
    // Gives the pages of a record back without copying them.
    void ReleasePhysicalPages(OutSourceParams* params);
    // The record of a moved-out image (frame 0), or null.
    OutSourceParams* PeekOutSourceParams(int32_t series, int32_t image) const;

    // ---- display bitmaps kept between paints
    // A frame's display bitmap was painted. It stays built while it is among
    // the last MinKeptDisplayBitmaps painted, or the later ones within
    // PaintedBitmapBytes; an older one's pixels go back and its bitmap is
    // made anew, unbuilt, so that its next paint builds it again from the
    // image (window, inversion, overlays and the stored orientation, as the
    // first build did). Kept whatever their age: image 1's (its bitmap
    // describes the series to the others), those of multi-frame images and
    // a bitmap being drawn on.
    // As many as the tiles of two viewers of four by four.
    static constexpr size_t MinKeptDisplayBitmaps = 32;
    // 32 CT slices of 512 x 512 (tests set less).
    size_t PaintedBitmapBytes = 8u * 1024u * 1024u;
    void KeepPaintedBitmap(int32_t series, int32_t image, int32_t frame);
    // The painted bitmaps still remembered, built or given back since.
    size_t PaintedBitmapCount() const { return m_painted.size(); }

    // ---- questions the controller form asks about slots
    bool IsSeriesLoaded(int32_t series) const;           // 0..998 with a record
    bool IsImageLoaded(int32_t series, int32_t image) const; // 1..4998 with a record
    bool IsReconstructionSource(int32_t series) const;

    // ---- wiring
    // The imaging library's entry table (the controller form's); entries that
    // are null are skipped. Null: no library.
    void SetImagingEntries(const TImagingEntries* entries) { m_entries = entries; }
    const TImagingEntries* ImagingEntries() const { return m_entries; }

    // Whether the memory extension is on: the start-up sets it to the
    // lock-memory flag and the MemoryExtension setting; empty means off.
    std::function<bool()> MemoryExtensionOn;
    bool IsMemoryExtensionOn() const;
    // Called before records of a slot are freed, moved or exchanged: the
    // viewer stops and joins the cine threads that play the slot.
    std::function<void(int32_t slot)> BeforeSeriesUnload;
    // The memory mapping the physical-page copies use (tests make steps fail).
    MemoryMapCalls MemoryMap = MemoryMapCalls::System();

    // Number of entries in all ten maps together (for checks).
    size_t EntryCount() const;
    // Number of entries under a slot's keys in all ten maps.
    size_t SlotEntryCount(int32_t series) const;
    // Number of entries of one image: its six image entries and the entries
    // of all its frames.
    size_t ImageEntryCount(int32_t series, int32_t image) const;

private:
    template <class T>
    using RecordMap = std::map<int64_t, std::unique_ptr<T>>;

    void beforeUnload(int32_t series);
    void freeHandle(HGLOBAL handle);
    bool imageArgumentsValid(const char* operation, int32_t series, int32_t image) const;
    bool frameArgumentsValid(const char* operation, int32_t series, int32_t image, int32_t frame) const;
    // The lookup-miss rule for the image accessors.
    void missOnImage(const char* operation, int32_t series, int32_t image);
    // Creates whichever of the image's records and its frame 0 are missing.
    void createImageRecords(int32_t series, int32_t image);
    void unloadSeries(int32_t series);
    void unloadImage(int32_t series, int32_t image);
    void swapSeries(int32_t series);
    void deleteImageFrames(int32_t series, int32_t image);
    void deleteImageRecords(int64_t imageKey);
    void moveImage(int32_t series, int32_t from, int32_t to);
    void exchangeImages(int32_t series, int32_t a, int32_t b);
    // Whether the painted frame's bitmap must stay built.
    bool keepsBuilt(int32_t series, int32_t image, const BITMAPHANDLE& bitmap) const;

    // Before the records: the file records leave it when they are freed.
    FileNameIndex m_fileNames;
    RecordMap<SerieBilder> m_series;
    std::map<int64_t, HGLOBAL> m_hdo;
    RecordMap<DataChange> m_dataChange;
    RecordMap<tagCtrl> m_ctrl;
    RecordMap<tagCW> m_cw;
    RecordMap<tagDATA> m_data;
    RecordMap<tagData> m_dataStruct;
    RecordMap<BITMAPHANDLE> m_bitmaps;
    RecordMap<tagFrameDataEx> m_frameData;
    RecordMap<OutSourceParams> m_outsourced;
    // The painted display bitmaps, the latest first, and where each stands.
    struct PaintedFrame
    {
        int32_t Series;
        int32_t Image;
        int32_t Frame;
    };
    std::list<PaintedFrame> m_painted;
    std::map<int64_t, std::list<PaintedFrame>::iterator> m_paintedAt;

    const TImagingEntries* m_entries = nullptr;
};

// The one store of the program, made by the start-up sequence before any
// viewer window; it lives until the process ends.
extern TDataMan* DataMan;
