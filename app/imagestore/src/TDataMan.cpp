/*
 * Packs series, image and frame numbers into sortable 64-bit keys and uses them to look up,
 * create, count and free what the store holds. A Get lookup for a record checks its numbers,
 * builds the key and creates what is missing, while the Has and Peek lookups leave the maps as
 * they are. The delete operations take one key, hand back what lies behind it (library objects,
 * pixels, memory blocks, pages) and erase the entry. A handle entry of HDO_OUTSOURCED has its page
 * record in m_outsourced under the key of the image's frame 0, so SetHDO and deleteHDO keep both
 * maps in step.
 */
#include "TDataMan.h"

#include "QVLog.h"

#include <set>

TDataMan* DataMan = nullptr;

namespace {

constexpr int32_t kNumberLimit = 1 << 20;   // images and frames each have 20 bits of a frame key

// Key sums are done unsigned, where wrapping is defined even for a negative number.
uint64_t bits(int64_t value) { return static_cast<uint64_t>(value); }

} // namespace

TDataMan::TDataMan() = default;

TDataMan::~TDataMan()
{
    // Nothing may call back into a half-destroyed owner.
    BeforeSeriesUnload = nullptr;
    // The slots are gathered first, so that the unloading loop does not walk m_series while the
    // map changes.
    std::set<int32_t> loaded;
    for (const auto& entry : m_series)
        loaded.insert(SeriesFromKey(entry.first));
    for (int32_t slot : loaded)
        unloadSeries(slot);
    // Records left outside any loaded series (frame records made on a free
    // slot): free them with the same operations.
    while (!m_bitmaps.empty())
        deleteLeadBitmap(m_bitmaps.begin()->first);
    // deleteFrameData erases the entry it is given, which is what ends the loop; the key goes by
    // value and so outlives that entry.
    while (!m_frameData.empty())
        deleteFrameData(m_frameData.begin()->first);
    // A -2 entry still in m_hdo finds no page record after this, and deleteHDO then just erases
    // it.
    while (!m_outsourced.empty()) {
        ReleasePhysicalPages(m_outsourced.begin()->second.get());
        m_outsourced.erase(m_outsourced.begin());
    }
    while (!m_hdo.empty())
        deleteHDO(m_hdo.begin()->first);
    while (!m_dataChange.empty())
        deleteMyDataChange(m_dataChange.begin()->first);
    // The records left now need no library call; their destructors are enough.
    m_ctrl.clear();
    m_cw.clear();
    m_data.clear();
    m_dataStruct.clear();
    m_series.clear();
}

// ------------------------------------------------------------------ keys

int64_t TDataMan::SeriesKey(int32_t series)
{
    // The slot times 256, computed in 32 bits, is the high word.
    const uint32_t high = static_cast<uint32_t>(series) * 256u;
    // Slot 3 gives 3 * 256 = 0x300 as the high word, so the key is 0x30000000000. The 40 bits
    // below the slot number stay free for 20 bits of image and 20 bits of frame.
    return static_cast<int64_t>(static_cast<uint64_t>(high) << 32);
}

int64_t TDataMan::ImageKey(int32_t series, int32_t image)
{
    // Image 5 of slot 3 is 0x30000000005. Image 0 has the same key as its series, which does no
    // harm because series and image records lie in different maps.
    return static_cast<int64_t>(bits(SeriesKey(series)) + bits(static_cast<int64_t>(image)));
}

int64_t TDataMan::FrameKey(int32_t series, int32_t image, int32_t frame)
{
    // Frame 2 of image 5 in slot 3 is 0x30000500002. The frames of an image are therefore
    // neighbours in the map, and a slot's images follow each other in order.
    return static_cast<int64_t>(bits(SeriesKey(series)) + (bits(static_cast<int64_t>(image)) << 20) +
                                bits(static_cast<int64_t>(frame)));
}

int32_t TDataMan::SeriesFromKey(int64_t key)
{
    // Undoes SeriesKey: 0x300 >> 8 is 3. The eight bits dropped are zero in the key of a small
    // image number and hold the upper image bits in a frame key.
    const int32_t high = static_cast<int32_t>(key >> 32);
    return high >> 8;
}

int32_t TDataMan::ImageFromKey(int64_t key)
{
    // The low 24 bits are read as a signed number, so 0x000005 gives 5 and 0xFFFFFF gives -1. A
    // frame key does not decode here: its low 24 bits mix the frame number with the lowest four
    // bits of the image number.
    int32_t low = static_cast<int32_t>(key & 0xFFFFFF);
    if ((low & 0x800000) != 0)
        low -= 0x1000000;
    return low;
}

// ------------------------------------------------------------- helpers

bool TDataMan::IsMemoryExtensionOn() const
{
    return MemoryExtensionOn && MemoryExtensionOn();
}

void TDataMan::beforeUnload(int32_t series)
{
    // A free slot has no series record, so the hook is not run for it.
    if (BeforeSeriesUnload && HasSerieBilder(series) != nullptr)
        BeforeSeriesUnload(series);
}

void TDataMan::freeHandle(HGLOBAL handle)
{
    // Null and the markers end here, so a caller may pass a raw map entry.
    if (!IsRealHdo(handle))
        return;
    // The library drops what it keeps for the handle while the block still exists; after
    // GlobalFree the handle value may be given out again for another block.
    if (m_entries != nullptr && m_entries->P_FreeOffisDataset != nullptr)
        m_entries->P_FreeOffisDataset(handle);
    GlobalUnlock(handle);
    GlobalFree(handle);
}

bool TDataMan::imageArgumentsValid(const char* operation, int32_t series, int32_t image) const
{
    // The upper limit keeps the key fields apart: image 1048575 still fits, but 1048576 shifted by
    // 20 bits would be frame 0 of image 0 in the next slot. Image 0 is accepted.
    if (series < 0 || series >= MAX_SERIES || image < 0 || image >= kNumberLimit) {
        QV_LOG(QV_LOG_ERROR, "Dataman " << operation << ": invalid image (serie: " << series << ", image: "
                                        << image << ")");
        return false;
    }
    return true;
}

bool TDataMan::frameArgumentsValid(const char* operation, int32_t series, int32_t image, int32_t frame) const
{
    if (!imageArgumentsValid(operation, series, image))
        return false;
    if (frame < 0 || frame >= kNumberLimit) {
        QV_LOG(QV_LOG_ERROR, "Dataman " << operation << ": invalid frame (serie: " << series << ", image: "
                                        << image << ", frame: " << frame << ")");
        return false;
    }
    return true;
}

namespace {

template <class T>
T* ensure(std::map<int64_t, std::unique_ptr<T>>& map, int64_t key)
{
    // On a miss operator[] inserts a null pointer, which is filled at once. The record itself lies
    // on the heap, so the returned pointer survives later insertions into the map.
    std::unique_ptr<T>& slot = map[key];
    if (!slot)
        slot = std::make_unique<T>();
    return slot.get();
}

template <class T>
T* find(const std::map<int64_t, std::unique_ptr<T>>& map, int64_t key)
{
    const auto it = map.find(key);
    return it == map.end() ? nullptr : it->second.get();
}

template <class Map>
size_t countRange(const Map& map, int64_t first, int64_t end)
{
    size_t count = 0;
    // The range is half open: an entry at `end` belongs to the next image or slot and is not
    // counted.
    for (auto it = map.lower_bound(first); it != map.end() && it->first < end; ++it)
        ++count;
    return count;
}

} // namespace

void TDataMan::createImageRecords(int32_t series, int32_t image)
{
    // Records already there are kept, since ensure fills gaps only. No object handle entry is
    // made, so PeekHDO answers null until SetHDO stores one.
    const int64_t key = ImageKey(series, image);
    ensure(m_dataChange, key);
    ensure(m_ctrl, key);
    ensure(m_cw, key);
    ensure(m_data, key)->JoinIndex(&m_fileNames);
    ensure(m_dataStruct, key);
    // A new image has one frame, frame 0.
    ensure(m_frameData, FrameKey(series, image, 0));
}

void TDataMan::missOnImage(const char* operation, int32_t series, int32_t image)
{
    // On a free slot the whole series is made, with a count that covers the image asked for: a
    // miss on image 4 allocates with count 5.
    if (HasSerieBilder(series) == nullptr) {
        AllocSeries(series, image + 1);
        return;
    }
    // The series is loaded: its records stay as they are (callers may hold
    // pointers to them); only this image gets its missing records.
    QV_LOG(QV_LOG_WARN, "Dataman " << operation << " (serie: " << series << ", image: " << image
                                   << "): records of the image were missing in a loaded series; created");
    createImageRecords(series, image);
}

// ------------------------------------------------------------- lookups

SerieBilder* TDataMan::GetSerieBilder(int32_t series)
{
    if (series < 0 || series >= MAX_SERIES) {
        QV_LOG(QV_LOG_ERROR, "Dataman GetSerieBilder: invalid serie " << series);
        return nullptr;
    }
    if (SerieBilder* record = HasSerieBilder(series))
        return record;
    // The allocation can fail to leave a record, so the map is asked again and the caller may
    // still get null.
    AllocSeries(series, 0);
    return HasSerieBilder(series);
}

// Each accessor checks the numbers, returns an existing record, and otherwise lets missOnImage
// create it and looks once more. That last lookup can still give null, so callers have to check
// the result. #Name puts the accessor's own name into the log lines.
#define DATAMAN_IMAGE_ACCESSOR(Type, Name, Map)                                \
    Type* TDataMan::Name(int32_t series, int32_t image)                        \
    {                                                                          \
        if (!imageArgumentsValid(#Name, series, image))                        \
            return nullptr;                                                    \
        if (Type* record = find(Map, ImageKey(series, image)))                 \
            return record;                                                     \
        missOnImage(#Name, series, image);                                     \
        return find(Map, ImageKey(series, image));                             \
    }

DATAMAN_IMAGE_ACCESSOR(DataChange, GetDataChange, m_dataChange)
DATAMAN_IMAGE_ACCESSOR(tagCtrl, GetControlStruct, m_ctrl)
DATAMAN_IMAGE_ACCESSOR(tagCW, GetCWStruct, m_cw)
DATAMAN_IMAGE_ACCESSOR(tagDATA, GetDATA, m_data)
DATAMAN_IMAGE_ACCESSOR(tagData, GetDataStruct, m_dataStruct)

#undef DATAMAN_IMAGE_ACCESSOR

BITMAPHANDLE* TDataMan::GetLeadBitmap(int32_t series, int32_t image, int32_t frame)
{
    if (!frameArgumentsValid("GetLeadBitmap", series, image, frame))
        return nullptr;
    // The slot is not asked for a series record, so a frame record can exist on a free slot; the
    // destructor sweeps up such leftovers separately.
    const int64_t key = FrameKey(series, image, frame);
    ensure(m_bitmaps, key);
    return m_bitmaps[key].get();
}

tagFrameDataEx* TDataMan::GetFrameData(int32_t series, int32_t image, int32_t frame)
{
    if (!frameArgumentsValid("GetFrameData", series, image, frame))
        return nullptr;
    const int64_t key = FrameKey(series, image, frame);
    ensure(m_frameData, key);
    return m_frameData[key].get();
}

SerieBilder* TDataMan::HasSerieBilder(int32_t series) const
{
    return find(m_series, SeriesKey(series));
}

DataChange* TDataMan::HasDataChange(int32_t series, int32_t image) const
{
    return find(m_dataChange, ImageKey(series, image));
}

tagCtrl* TDataMan::HasControlStruct(int32_t series, int32_t image) const
{
    return find(m_ctrl, ImageKey(series, image));
}

tagCW* TDataMan::HasCWStruct(int32_t series, int32_t image) const
{
    return find(m_cw, ImageKey(series, image));
}

tagData* TDataMan::HasDataStruct(int32_t series, int32_t image) const
{
    return find(m_dataStruct, ImageKey(series, image));
}

HGLOBAL TDataMan::PeekHDO(int32_t series, int32_t image) const
{
    const auto it = m_hdo.find(ImageKey(series, image));
    return it == m_hdo.end() ? nullptr : it->second;
}

HGLOBAL TDataMan::GetHDO(int32_t series, int32_t image)
{
    // Asking for the handle can allocate memory and change the entry when the object was moved
    // out; PeekHDO is the lookup for merely testing the state.
    const HGLOBAL handle = PeekHDO(series, image);
    if (IsHdo(handle, HDO_OUTSOURCED))
        return RestoreImage(series, image, 0);
    return handle;
}

OutSourceParams* TDataMan::PeekOutSourceParams(int32_t series, int32_t image) const
{
    return find(m_outsourced, FrameKey(series, image, 0));
}

// ------------------------------------------------------------- changes

void TDataMan::SetHDO(int32_t series, int32_t image, HGLOBAL handle, bool release)
{
    const int64_t key = ImageKey(series, image);
    auto it = m_hdo.find(key);
    // Without this return, a call with release set would free the block and then store the dead
    // handle again. It also keeps the pages of a moved-out image when -2 is stored over -2.
    if (it != m_hdo.end() && it->second == handle && handle != nullptr)
        return;   // storing the handle that is there: nothing to give back
    // This happens whatever `release` says: replacing -2 by -1, for example, gives the pages back
    // and leaves no page record behind.
    if (it != m_hdo.end() && IsHdo(it->second, HDO_OUTSOURCED)) {
        // The moved-out copy no longer belongs to the image.
        const auto moved = m_outsourced.find(FrameKey(series, image, 0));
        if (moved != m_outsourced.end()) {
            ReleasePhysicalPages(moved->second.get());
            m_outsourced.erase(moved);
        }
    }
    // With release clear, a real old handle is simply overwritten or erased below, and freeing it
    // is then the caller's duty.
    if (release && it != m_hdo.end() && IsRealHdo(it->second)) {
        freeHandle(it->second);
        m_hdo.erase(it);
    }
    if (handle != nullptr)
        m_hdo[key] = handle;
    else
        m_hdo.erase(key);
}

void TDataMan::deleteSerieBilder(int64_t seriesKey)
{
    QV_LOG(QV_LOG_TRACE, "Dataman deleteSerieBilder (serie index:" << seriesKey << ")");
    // The record's annotations and overview pictures go with it.
    m_series.erase(seriesKey);
}

void TDataMan::deleteHDO(int64_t imageKey)
{
    QV_LOG(QV_LOG_TRACE, "Dataman deleteHDO (image index:" << imageKey << ")");
    const auto it = m_hdo.find(imageKey);
    if (it == m_hdo.end())
        return;
    // The handle is copied before the erase, which invalidates the iterator.
    const HGLOBAL handle = it->second;
    m_hdo.erase(it);
    // Page records lie under frame keys, so the image key is decoded and rebuilt: 0x30000000005
    // becomes 0x30000500000, frame 0 of image 5 in slot 3.
    if (IsHdo(handle, HDO_OUTSOURCED)) {
        // The object lies in pages only: give them back, nothing to copy.
        const auto moved = m_outsourced.find(FrameKey(SeriesFromKey(imageKey), ImageFromKey(imageKey), 0));
        if (moved != m_outsourced.end()) {
            ReleasePhysicalPages(moved->second.get());
            m_outsourced.erase(moved);
        }
        return;
    }
    freeHandle(handle);   // markers are states, never freed
}

void TDataMan::deleteMyDataChange(int64_t imageKey)
{
    QV_LOG(QV_LOG_TRACE, "Dataman deleteMyDataChange (image index:" << imageKey << ")");
    const auto it = m_dataChange.find(imageKey);
    if (it == m_dataChange.end())
        return;
    // The record leaves the map before its contents are released, so a lookup no longer finds it
    // half emptied; it is destroyed when this method returns.
    std::unique_ptr<DataChange> record = std::move(it->second);
    m_dataChange.erase(it);
    if (!record)
        return;
    const TImagingEntries* lib = m_entries;
    // The imaging library's objects go back to the library.
    for (VoiLutParam*& entry : record->VoiLutParmList) {
        if (entry != nullptr && lib != nullptr && lib->P_DeleteVoiLutParam != nullptr)
            lib->P_DeleteVoiLutParam(entry);
        entry = nullptr;
    }
    record->VoiLutParmList.clear();
    record->CurrentVoiLut = nullptr;
    if (record->DisplayFileFormat != nullptr && lib != nullptr && lib->P_DeleteFileFormat != nullptr)
        lib->P_DeleteFileFormat(record->DisplayFileFormat);
    // Both pointers may name the same file format, which must go back to the library once.
    if (record->KeptFileFormat != nullptr && record->KeptFileFormat != record->DisplayFileFormat &&
        lib != nullptr && lib->P_DeleteFileFormat != nullptr)
        lib->P_DeleteFileFormat(record->KeptFileFormat);
    if (record->KeptImage != nullptr && lib != nullptr && lib->P_DeleteImage != nullptr)
        lib->P_DeleteImage(record->KeptImage);
    // String lists, overlay copies, the server dataset and the frame tables
    // go with the record.
}

void TDataMan::deleteControlStruct(int64_t imageKey)
{
    QV_LOG(QV_LOG_TRACE, "Dataman deleteControlStruct (image index:" << imageKey << ")");
    m_ctrl.erase(imageKey);
}

void TDataMan::deleteCWStruct(int64_t imageKey)
{
    QV_LOG(QV_LOG_TRACE, "Dataman deleteCWStruct (image index:" << imageKey << ")");
    m_cw.erase(imageKey);
}

void TDataMan::deleteDATA(int64_t imageKey)
{
    QV_LOG(QV_LOG_TRACE, "Dataman deleteDATA (image index:" << imageKey << ")");
    m_data.erase(imageKey);
}

void TDataMan::deleteDataStruct(int64_t imageKey)
{
    QV_LOG(QV_LOG_TRACE, "Dataman deleteDataStruct (image index:" << imageKey << ")");
    m_dataStruct.erase(imageKey);
}

void TDataMan::deleteLeadBitmap(int64_t frameKey)
{
    QV_LOG(QV_LOG_TRACE, "Dataman deleteLeadBitmap (frame index:" << frameKey << ")");
    const auto it = m_bitmaps.find(frameKey);
    if (it == m_bitmaps.end())
        return;
    // L_FreeBitmap gives back the pixels, the erase below the handle structure. The list of
    // painted frames is not touched here, so it may still name a frame whose bitmap is gone.
    if (it->second)
        L_FreeBitmap(it->second.get());
    m_bitmaps.erase(it);
}

void TDataMan::deleteFrameData(int64_t frameKey)
{
    QV_LOG(QV_LOG_TRACE, "Dataman deleteFrameData (frame index:" << frameKey << ")");
    const auto it = m_frameData.find(frameKey);
    if (it == m_frameData.end())
        return;
    // A frame can own a block of its own besides the image's handle in m_hdo; null and markers are
    // skipped.
    if (it->second && IsRealHdo(it->second->FrameHDO)) {
        // What the imaging library keeps for the frame's block (its decoded
        // frame) goes before the block does.
        if (m_entries != nullptr && m_entries->P_FreeOffisDataset != nullptr)
            m_entries->P_FreeOffisDataset(it->second->FrameHDO);
        GlobalUnlock(it->second->FrameHDO);
        GlobalFree(it->second->FrameHDO);
    }
    if (it->second)
        it->second->FrameHDO = nullptr;
    // The annotation lists go with the record.
    m_frameData.erase(it);
}

// ------------------------------------------------------------- questions

bool TDataMan::IsSeriesLoaded(int32_t series) const
{
    // The last slot, MAX_SERIES - 1, passes the checks of the creating lookups but is not reported
    // as loaded here, even when it has a record.
    return series >= 0 && series <= MAX_SERIES - 2 && HasSerieBilder(series) != nullptr;
}

bool TDataMan::IsImageLoaded(int32_t series, int32_t image) const
{
    // Image 0 gets records like the others, yet the answer for it is false, because the count
    // starts at 1 here.
    return series >= 0 && series <= MAX_SERIES - 2 && image >= 1 && image <= MAX_IMAGE_NUMBER &&
           HasDataChange(series, image) != nullptr;
}

bool TDataMan::IsReconstructionSource(int32_t series) const
{
    for (const auto& [key, record] : m_series) {
        const int32_t slot = SeriesFromKey(key);
        // A reconstruction in the last slot does not count, since IsSeriesLoaded refuses that
        // slot.
        if (record && IsSeriesLoaded(slot) && record->IsReconstructed && record->SourceSeries == series)
            return true;
    }
    return false;
}

size_t TDataMan::EntryCount() const
{
    return m_series.size() + m_hdo.size() + m_dataChange.size() + m_ctrl.size() + m_cw.size() + m_data.size() +
           m_dataStruct.size() + m_bitmaps.size() + m_frameData.size() + m_outsourced.size();
}

size_t TDataMan::SlotEntryCount(int32_t series) const
{
    // Series, image and frame keys of a slot all lie from its series key up to the next slot's, so
    // one range serves the ten maps: slot 3 covers 0x30000000000 up to, but not including,
    // 0x40000000000.
    const int64_t first = SeriesKey(series);
    const int64_t end = SeriesKey(series + 1);
    return countRange(m_series, first, end) + countRange(m_hdo, first, end) + countRange(m_dataChange, first, end) +
           countRange(m_ctrl, first, end) + countRange(m_cw, first, end) + countRange(m_data, first, end) +
           countRange(m_dataStruct, first, end) + countRange(m_bitmaps, first, end) +
           countRange(m_frameData, first, end) + countRange(m_outsourced, first, end);
}

size_t TDataMan::ImageEntryCount(int32_t series, int32_t image) const
{
    // The six image maps hold at most one entry under this key, while frames need a range: image 5
    // covers the frame keys from 5 << 20 up to 6 << 20 within its slot.
    const int64_t key = ImageKey(series, image);
    const int64_t first = FrameKey(series, image, 0);
    const int64_t end = FrameKey(series, image + 1, 0);
    return m_hdo.count(key) + m_dataChange.count(key) + m_ctrl.count(key) + m_cw.count(key) + m_data.count(key) +
           m_dataStruct.count(key) + countRange(m_bitmaps, first, end) + countRange(m_frameData, first, end) +
           countRange(m_outsourced, first, end);
}
