// The scale of a reconstructed series, the conversion of samples into 32-bit
// modality values and back, the row average and the handle map.

#include "MprTestSupport.h"

#include "GlobalMemory.h"

#include <dcmtk/dcmdata/dcdeftag.h>

namespace {

using mprtest::MprForm;

// Loads small volumes whose images carry chosen slopes and intercepts, lets the engine pick one
// scale per slot with ChooseRescale, and checks what that choice leaves in the slot's SerieBilder.
// The flags kept there decide whether ApplyRescale and RemoveRescale change a sample afterwards,
// so the tests choose a scale first and convert second. The last two tests need no volume: one
// averages two plain rows, the other follows the lock count of a global memory block through the
// engine's handle map.
class MprRescale : public MprForm
{
protected:
    // Ten 8 x 8 slices whose intercepts the function gives.
    bool loadIntercepts(std::function<double(int32_t k)> intercept, int32_t slot = 0)
    {
        ctstudy::VolumeSpec spec;
        spec.Count = 10;
        spec.Rows = 8;
        spec.Columns = 8;
        spec.Slice = [intercept](int32_t k, ctstudy::VolumeSlice& slice) { slice.Intercept = intercept(k); };
        return loadVolume(spec, slot);
    }
    // Dereferences the lookup directly, so call it only after a load into that slot has succeeded.
    const SerieBilder& record(int32_t slot = 0) { return *store.HasSerieBilder(slot); }
    int32_t applied(int32_t slot, uint16_t sample, float intercept, float slope, bool signedSamples = true)
    {
        int32_t value = 0;
        engine->ApplyRescale(slot, &sample, &value, 1, signedSamples, intercept, slope);
        return value;
    }
    // Hands back the raw 16 bits. For signed samples the caller has to cast to int16_t before
    // comparing with a negative value.
    uint16_t removed(int32_t slot, int32_t value, float intercept, float slope, bool signedSamples = true)
    {
        uint16_t sample = 0;
        engine->RemoveRescale(slot, &value, &sample, 1, signedSamples, intercept, slope);
        return sample;
    }
};

TEST_F(MprRescale, WithTheHandlingOffTheMiddleImagesHeaderHolds)
{
    MPRCalcWithSlopeIntercept = false;
    // k counts from 1, so only image 5 has -1000. Had image 1 been read, the intercept would come
    // out as -1024.
    ASSERT_TRUE(loadIntercepts([](int32_t k) { return k == 5 ? -1000.0 : -1024.0; }));
    float slope = 0, intercept = 0;
    engine->ChooseRescale(0, slope, intercept);
    EXPECT_FLOAT_EQ(slope, 1.0f);
    EXPECT_FLOAT_EQ(intercept, -1000.0f);   // image 10 div 2
    EXPECT_FALSE(record().RescaleCompared);
    // With the handling off both directions pass the number through: 24 stays 24 under either
    // intercept, instead of becoming -1000 or 1048.
    EXPECT_EQ(applied(0, 24, -1000.0f, 1.0f), 24);
    EXPECT_EQ(removed(0, 24, -1024.0f, 1.0f), 24);
}

TEST_F(MprRescale, OneScaleForAllImagesConvertsNothing)
{
    ASSERT_TRUE(loadIntercepts([](int32_t) { return -1024.0; }));
    float slope = 0, intercept = 0;
    engine->ChooseRescale(0, slope, intercept);
    EXPECT_FLOAT_EQ(slope, 1.0f);
    EXPECT_FLOAT_EQ(intercept, -1024.0f);
    EXPECT_TRUE(record().RescaleCompared);
    EXPECT_FALSE(record().RescaleVarying);
    // Compared and found equal means inactive. An active conversion would turn the 24 below into
    // 24 - 1024 = -1000.
    EXPECT_FALSE(engine->RescaleActive(0));
    EXPECT_EQ(applied(0, 24, -1024.0f, 1.0f), 24);
}

TEST_F(MprRescale, VaryingInterceptsStoreOnTheLowestScale)
{
    // Even images get -1000 and odd ones -1024, so the two scales alternate through the whole
    // stack.
    ASSERT_TRUE(loadIntercepts([](int32_t k) { return k % 2 == 0 ? -1000.0 : -1024.0; }));
    float slope = 0, intercept = 0;
    engine->ChooseRescale(0, slope, intercept);
    EXPECT_FLOAT_EQ(slope, 1.0f);
    EXPECT_FLOAT_EQ(intercept, -1024.0f);
    EXPECT_TRUE(record().RescaleCompared);
    EXPECT_TRUE(record().RescaleVarying);
    EXPECT_FLOAT_EQ(record().ChosenSlope, 1.0f);
    EXPECT_FLOAT_EQ(record().ChosenIntercept, -1024.0f);
    // A stored 24 of a -1000 image is the modality value -976, stored 48.
    const int32_t value = applied(0, 24, -1000.0f, 1.0f);
    EXPECT_EQ(value, -976);
    // The way back uses the chosen scale, not the image's own: -976 + 1024 = 48. Taking the lowest
    // intercept keeps such results from falling below zero for the images with the higher one.
    EXPECT_EQ(removed(0, value, intercept, slope), 48);
    // The second choice takes the stored one.
    float again = 0, againIntercept = 0;
    engine->ChooseRescale(0, again, againIntercept);
    EXPECT_FLOAT_EQ(againIntercept, -1024.0f);
}

TEST_F(MprRescale, VaryingSlopesWithoutANegativeProductTakeImageOne)
{
    ctstudy::VolumeSpec spec;
    spec.Count = 4;
    spec.Rows = 8;
    spec.Columns = 8;
    spec.Slice = [](int32_t k, ctstudy::VolumeSlice& slice) {
        // Image 1 alone has slope 2, and all intercepts are 0, so slope times intercept is 0 for
        // each image and no lowest negative product exists to choose by.
        slice.Slope = k == 1 ? 2.0 : 1.0;
        slice.Intercept = 0;
    };
    ASSERT_TRUE(loadVolume(spec, 0));
    float slope = 0, intercept = 0;
    engine->ChooseRescale(0, slope, intercept);
    EXPECT_TRUE(record().RescaleVarying);
    EXPECT_FLOAT_EQ(slope, 2.0f);   // never 0
    EXPECT_FLOAT_EQ(intercept, 0.0f);
}

TEST_F(MprRescale, AMissingOrZeroSlopeReadsOne)
{
    ctstudy::VolumeSpec spec;
    spec.Count = 2;
    spec.Rows = 8;
    spec.Columns = 8;
    spec.Edit = [](int32_t, DcmDataset& d) {
        d.findAndDeleteElement(DCM_RescaleSlope);
        d.findAndDeleteElement(DCM_RescaleIntercept);
    };
    ASSERT_TRUE(loadVolume(spec, 0));
    // The spec is reused for slot 2. Without this reset the edit would delete the slope again and
    // the zero slope would not be tested.
    spec.Edit = nullptr;
    spec.Slice = [](int32_t, ctstudy::VolumeSlice& slice) { slice.Slope = 0; };
    ASSERT_TRUE(loadVolume(spec, 2));
    // The intercept starts at 5 so that the expected 0 proves a missing element is written as 0
    // and does not just leave the caller's variable alone.
    float slope = 0, intercept = 5;
    engine->ReadRescaleFromSource(0, slope, intercept);
    EXPECT_FLOAT_EQ(slope, 1.0f);
    EXPECT_FLOAT_EQ(intercept, 0.0f);
    engine->ReadRescaleFromSource(2, slope, intercept);
    EXPECT_FLOAT_EQ(slope, 1.0f);
    // Only the slope was set to 0 in slot 2. The intercept is still read as it stands, so a zero
    // slope does not discard it.
    EXPECT_FLOAT_EQ(intercept, -1024.0f);
}

TEST_F(MprRescale, ConversionTable)
{
    // A slot never compared: the handling is active.
    EXPECT_TRUE(engine->RescaleActive(30));
    EXPECT_EQ(applied(30, 3, 0.0f, 0.5f), 1);                          // 1.5 truncated before the intercept
    // -0.9 becomes 0 before it is added, which gives 3. Adding first and truncating 2.1 afterwards
    // would give 2.
    EXPECT_EQ(applied(30, 3, -0.9f, 1.0f), 3);                         // the intercept truncated toward zero
    EXPECT_EQ(applied(30, 0xFFFF, 0.0f, 1.0f), -1);                    // signed sample
    EXPECT_EQ(applied(30, 0xFFFF, 0.0f, 1.0f, false), 65535);          // unsigned sample
    // 30000 * 2 + 10000 = 70000, more than 16 bits can hold.
    EXPECT_EQ(applied(30, 30000, 10000.0f, 2.0f), 70000);              // 32-bit, not wrapped
    // A slope of 0 must not be divided by, so just the intercept is taken off: 100 + 1024 = 1124.
    EXPECT_EQ(removed(30, 100, -1024.0f, 0.0f), 1124);                 // slope 0: only the intercept
    // Values outside the sample type are clamped to its limits. Plain narrowing would wrap 40000
    // to -25536.
    EXPECT_EQ(static_cast<int16_t>(removed(30, 40000, 0.0f, 1.0f)), 32767);
    EXPECT_EQ(static_cast<int16_t>(removed(30, -40000, 0.0f, 1.0f)), -32768);
    EXPECT_EQ(removed(30, -5, 0.0f, 1.0f, false), 0);
    EXPECT_EQ(removed(30, 70000, 0.0f, 1.0f, false), 65535);
}

// AverageRows overwrites the first row and halves each operand on its own: 3 and 5 give 1 + 2 = 3,
// not 4. Truncation is toward zero, so -3 and -5 give -1 - 2 = -3, and 0 and -1 give 0 where a
// shift to the right would give -1.
TEST(MprAverageRows, HalvesAreTruncatedBeforeTheSum)
{
    int32_t first[] = {3, 1, -3, 30000, 0};
    const int32_t second[] = {5, 1, -5, 40000, -1};
    Tmprf::AverageRows(first, second, 5);
    EXPECT_EQ(first[0], 3);
    EXPECT_EQ(first[1], 0);
    EXPECT_EQ(first[2], -3);
    EXPECT_EQ(first[3], 35000);
    EXPECT_EQ(first[4], 0);
}

TEST_F(MprRescale, HandleMapLocksEachBlockOnce)
{
    // GHND asks for a movable block, the kind that carries a lock count the test can read.
    HGLOBAL block = GlobalAlloc(GHND, 64);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(engine->LockHandle(block));
    EXPECT_TRUE(engine->LockHandle(block));
    EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 1u);
    void* address = engine->GetLockedPointer(block);
    EXPECT_NE(address, nullptr);
    // This direct GlobalLock adds a second lock, which the next line has to release or the count
    // would not reach 0 further down.
    EXPECT_EQ(address, GlobalLock(block));
    GlobalUnlock(block);
    // One unlock is enough after two LockHandle calls, because the map took the system lock just
    // once.
    EXPECT_TRUE(engine->UnlockHandle(block));
    EXPECT_FALSE(engine->IsHandleLocked(block));
    EXPECT_EQ(engine->GetLockedPointer(block), nullptr);
    EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 0u);
    // A block the map does not hold keeps its other holder's lock.
    GlobalLock(block);
    EXPECT_TRUE(engine->UnlockHandle(block));
    EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 1u);
    GlobalUnlock(block);
    // For these four markers locking and unlocking report success, yet nothing enters the map, so
    // callers can pass them without a check of their own.
    for (intptr_t marker : {0, -1, -2, -4}) {
        HGLOBAL handle = reinterpret_cast<HGLOBAL>(marker);
        EXPECT_TRUE(engine->LockHandle(handle));
        EXPECT_FALSE(engine->IsHandleLocked(handle)) << marker;
        EXPECT_TRUE(engine->UnlockHandle(handle));
    }
    GlobalFree(block);
}

} // namespace
