#pragma once
// Helpers of the image store's tests: a TRACE log in a temporary folder, a
// capture of the debugger output, a recording stand-in for the imaging
// library's give-back entries, blocks with known bytes, and a ledger over the
// memory-mapping calls that can make any one of them fail.

#include "BQVAnnotation.h"
#include "DevodirTestSupport.h"
#include "OutputDebugString.h"
#include "PhysicalPages.h"
#include "QVLog.h"
#include "TDataMan.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace storetest {

// ------------------------------------------------------------------ the log

// The run's log opened at TRACE in a temporary folder (the shared helper,
// which also puts KV_LOGENABLED and KV_LOGLEVEL back), read as the messages
// with their level tag in front: "[TRACE] Dataman ...".
class TraceLog
{
public:
    TraceLog() = default;
    TraceLog(const TraceLog&) = delete;
    TraceLog& operator=(const TraceLog&) = delete;

    std::string text() const { return m_log.content(); }
    std::vector<std::string> messages() const
    {
        std::vector<std::string> result;
        for (const devodirtest::LogLine& line : m_log.entries())
            result.push_back(line.level + " " + line.message);
        return result;
    }
    bool has(const std::string& message) const
    {
        for (const std::string& m : messages())
            if (m == message)
                return true;
        return false;
    }
    size_t countContaining(const std::string& part) const
    {
        size_t n = 0;
        for (const std::string& m : messages())
            n += m.find(part) != std::string::npos ? 1 : 0;
        return n;
    }

private:
    devodirtest::OpenedLog m_log{"TRACE"};
};

// ------------------------------------------------------------ debugger output

class DebugCapture
{
public:
    DebugCapture()
    {
        m_previous = SetDebugOutputSink([this](const std::string& text) { texts.push_back(text); });
    }
    ~DebugCapture() { SetDebugOutputSink(m_previous); }
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    std::vector<std::string> texts;

private:
    DebugOutputSink m_previous;
};

// ------------------------------------------------- the imaging library's side

struct LibraryRecord
{
    std::vector<HGLOBAL> freedDatasets;
    std::vector<VoiLutParam*> deletedVoiLuts;
    std::vector<DcmFileFormat*> deletedFileFormats;
    std::vector<ZvDecodedImage*> deletedImages;
};

inline LibraryRecord& library()
{
    static LibraryRecord record;
    return record;
}

// An entry table with the four give-back entries recording their calls.
inline TImagingEntries RecordingEntries()
{
    library() = LibraryRecord{};
    TImagingEntries table;
    table.P_FreeOffisDataset = [](HGLOBAL hdo) -> int16_t {
        library().freedDatasets.push_back(hdo);
        return 0;
    };
    table.P_DeleteVoiLutParam = [](VoiLutParam* entry) -> int16_t {
        library().deletedVoiLuts.push_back(entry);
        delete entry;
        return 0;
    };
    table.P_DeleteFileFormat = [](DcmFileFormat* object) -> int16_t {
        library().deletedFileFormats.push_back(object);
        return 0;
    };
    table.P_DeleteImage = [](ZvDecodedImage* image) -> int16_t {
        library().deletedImages.push_back(image);
        return 0;
    };
    return table;
}

// A library object of an opaque type: any distinct address will do, since
// the recording entries never look inside.
template <class T>
T* fakeObject(int n)
{
    static char storage[64];
    return reinterpret_cast<T*>(&storage[n % 64]);
}

// ------------------------------------------------------------------ blocks

// A block of `size` bytes, byte k = (seed + k * 7) mod 251.
inline HGLOBAL patternBlock(size_t size, unsigned seed)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
    for (size_t k = 0; k < size; ++k)
        bytes[k] = static_cast<unsigned char>((seed + k * 7) % 251);
    GlobalUnlock(block);
    return block;
}

inline std::vector<unsigned char> bytesOf(HGLOBAL block)
{
    const size_t size = GlobalSize(block);
    const auto* data = static_cast<const unsigned char*>(GlobalLock(block));
    std::vector<unsigned char> copy(data, data + size);
    GlobalUnlock(block);
    return copy;
}

// ------------------------------------------------------ the memory mapping

// Wraps the system's mapping calls, keeps the regions this process holds
// through them, and fails the n-th call of one kind when asked. Kinds:
// "page array" (shared mmap), "reserve" (private mmap), "fixed" (mmap over a
// range), "mremap", "mprotect", "populate", "remove" (madvise), "mincore",
// "unmap window", "unmap page array".
class MapLedger
{
public:
    MapLedger() : m_system(MemoryMapCalls::System()) {}
    ~MapLedger()
    {
        for (const auto& [address, length] : m_live)
            m_system.Munmap(address, length);
    }
    MapLedger(const MapLedger&) = delete;
    MapLedger& operator=(const MapLedger&) = delete;

    void failNth(const std::string& kind, int n, int error = ENOMEM)
    {
        m_failKind = kind;
        m_failAt = n;
        m_failError = error;
    }
    void noFailures() { m_failKind.clear(); }
    int calls(const std::string& kind) const
    {
        const auto it = m_calls.find(kind);
        return it == m_calls.end() ? 0 : it->second;
    }
    // Regions made and not yet removed.
    size_t live() const { return m_live.size(); }
    size_t livePageArrays() const
    {
        size_t n = 0;
        for (const auto& [address, length] : m_live)
            n += m_shared.count(address);
        return n;
    }

    MemoryMapCalls calls()
    {
        MemoryMapCalls c;
        c.Mmap = [this](void* address, size_t length, int protection, int flags) -> void* {
            const char* kind = (flags & MAP_FIXED) != 0 ? "fixed" : (flags & MAP_SHARED) != 0 ? "page array" : "reserve";
            if (shouldFail(kind))
                return MAP_FAILED;
            void* result = m_system.Mmap(address, length, protection, flags);
            if (result != MAP_FAILED && (flags & MAP_FIXED) == 0) {
                m_live[result] = length;
                if ((flags & MAP_SHARED) != 0)
                    m_shared[result] = true;
            }
            return result;
        };
        c.Mremap = [this](void* oldAddress, size_t oldLength, size_t newLength, int flags, void* newAddress) -> void* {
            if (shouldFail("mremap"))
                return MAP_FAILED;
            return m_system.Mremap(oldAddress, oldLength, newLength, flags, newAddress);
        };
        c.Mprotect = [this](void* address, size_t length, int protection) -> int {
            if (shouldFail("mprotect"))
                return -1;
            return m_system.Mprotect(address, length, protection);
        };
        c.Munmap = [this](void* address, size_t length) -> int {
            const bool array = m_shared.count(address) != 0;
            if (shouldFail(array ? "unmap page array" : "unmap window"))
                return -1;
            const int result = m_system.Munmap(address, length);
            if (result == 0) {
                m_live.erase(address);
                m_shared.erase(address);
            }
            return result;
        };
        c.Madvise = [this](void* address, size_t length, int advice) -> int {
            if (shouldFail(advice == MADV_REMOVE ? "remove" : "populate"))
                return -1;
            return m_system.Madvise(address, length, advice);
        };
        c.Mincore = [this](void* address, size_t length, unsigned char* residency) -> int {
            if (shouldFail("mincore"))
                return -1;
            return m_system.Mincore(address, length, residency);
        };
        return c;
    }

private:
    bool shouldFail(const std::string& kind)
    {
        const int n = ++m_calls[kind];
        if (kind == m_failKind && n == m_failAt) {
            errno = m_failError;
            return true;
        }
        return false;
    }

    MemoryMapCalls m_system;
    std::map<std::string, int> m_calls;
    std::map<void*, size_t> m_live;
    std::map<void*, bool> m_shared;
    std::string m_failKind;
    int m_failAt = 0;
    int m_failError = ENOMEM;
};

// ------------------------------------------------------------ annotations

// An annotation the store's lists own and destroy through the base: the
// store never draws, hits or moves one, so every operation does nothing.
class StoredAnnotation : public BQVAnnotation
{
public:
    explicit StoredAnnotation(int32_t typeCode) : BQVAnnotation(typeCode) {}

    void Paint(QObject*, TImage*, TImage*) override {}
    void Draw(QObject*, HDC, bool, bool) override {}
    void StoreImagePositions(QObject*, int32_t, int32_t) override {}
    void ComputeScreenPositions(QObject*, int32_t, int32_t, int32_t, int32_t) override {}
    bool HitTest(QObject*, TImage*, int32_t, int32_t, int32_t, int32_t, QVAnnotationPoint*&) override
    {
        return false;
    }
    void MoveBy(QObject*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, QVAnnotationPoint*) override {}
    void RotateCutLine(QObject*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    std::unique_ptr<BQVAnnotation> Clone() const override { return std::make_unique<StoredAnnotation>(GetType()); }
};

// ------------------------------------------------------------- a store

// A store wired to the recording library; memory extension as asked.
struct StoreFixture : ::testing::Test
{
    StoreFixture()
    {
        entries = RecordingEntries();
        store.SetImagingEntries(&entries);
        store.MemoryExtensionOn = [this] { return memoryExtension; };
        store.MemoryMap = ledger.calls();
    }

    // A loaded series of `count` images; image i gets `frames[i - 1]` frames
    // (1 when not given), a handle with its own bytes, a file name "img<i>"
    // and an ActiveImage-free DataChange whose ScanImageNumber is i.
    void loadSeries(int32_t slot, int32_t count, const std::vector<int32_t>& frames = {})
    {
        store.AllocSeries(slot, count);
        store.GetSerieBilder(slot)->ImageCount = count;
        for (int32_t i = 1; i <= count; ++i) {
            DataChange* change = store.GetDataChange(slot, i);
            change->ScanImageNumber = i;
            change->FrameCount = i - 1 < static_cast<int32_t>(frames.size()) ? frames[i - 1] : 1;
            for (int32_t f = 0; f < change->FrameCount; ++f) {
                store.GetFrameData(slot, i, f)->FrameRequested = false;
                store.GetLeadBitmap(slot, i, f)->Width = i * 100 + f;   // marks image and frame
            }
            store.GetDATA(slot, i)->SetName("img" + std::to_string(i));
            store.GetControlStruct(slot, i)->Frame = i;
            store.GetCWStruct(slot, i)->Centre = i;
            store.GetDataStruct(slot, i)->BitDepth = i;
            store.SetHDO(slot, i, patternBlock(1000 + i, static_cast<unsigned>(i)), true);
        }
    }

    MapLedger ledger;
    TImagingEntries entries;
    bool memoryExtension = false;
    TDataMan store;   // destroyed first: it gives its pages back through the ledger
};

} // namespace storetest
