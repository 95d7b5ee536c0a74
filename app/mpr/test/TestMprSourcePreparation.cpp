// Sources made fit for reconstruction (one plane, head first) and the window
// selection a reconstructed series takes over from its source.

#include "MprTestSupport.h"

#include "ControllerGlobals.h"
#include "DevodirTestSupport.h"
#include "QVDicomDataset.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "TNEWDATAFORM.h"
#include "TNEWTOPFORM_R.h"
#include "ViewerControllerCalls.h"

#include <cstring>
#include <map>
#include <string>

using namespace mprtest;

// Checks two steps around a reconstruction on hand-made image records instead of real files. The
// first fixture builds a series from a string of plane letters, lets the form drop images or judge
// the stack direction, and identifies the survivors by the place each one was given. The second
// puts a map in place of the form's manual window lookup and has the menu band copy the window
// selection from slot 0 to the target slot. Both work on globals such as the sort switch,
// NEWDATAFORM and the viewer table, which have to be put back because they outlive a test.
class MprPreparation : public MprForm
{
protected:
    MprPreparation() { OrientationSortBeforMprEnabled = true; }
    ~MprPreparation() override { OrientationSortBeforMprEnabled = false; }

    // One image per letter: a axial, c coronal, s sagittal, ? no dataset.
    // Each image remembers its place in `planes`.
    void series(const std::string& planes)
    {
        const auto count = static_cast<int32_t>(planes.size());
        allocate(Source, count);
        for (int32_t k = 1; k <= count; ++k) {
            DataChange* change = store.GetDataChange(Source, k);
            // Dropping images renumbers the rest, so the original place travels in a field of the
            // record itself.
            change->ReconstructionValue = k;
            const char plane = planes[static_cast<size_t>(k - 1)];
            const float cosines[3][6] = {{1, 0, 0, 0, 1, 0}, {1, 0, 0, 0, 0, -1}, {0, 1, 0, 0, 0, -1}};
            // A "?" falls through to the axial cosines. What sets it apart is the missing dataset,
            // not its direction.
            const int which = plane == 'c' ? 1 : plane == 's' ? 2 : 0;
            for (int axis = 0; axis < 3; ++axis) {
                change->RowCosines[axis] = cosines[which][axis];
                change->ColumnCosines[axis] = cosines[which][3 + axis];
            }
            if (plane != '?')
                change->ServerDataset = std::make_unique<QVDicomDataset>();
        }
    }
    // The original places of the images left, in order.
    std::vector<int32_t> left()
    {
        std::vector<int32_t> places;
        const SerieBilder* record = store.HasSerieBilder(Source);
        // A series that is gone yields an empty list instead of a null access.
        for (int32_t k = 1; record != nullptr && k <= record->ImageCount; ++k)
            places.push_back(store.HasDataChange(Source, k)->ReconstructionValue);
        return places;
    }
};

TEST_F(MprPreparation, ImagesOfTheMinorityPlanesAreDropped)
{
    auto range = [](int32_t from, int32_t to) {
        std::vector<int32_t> r;
        for (int32_t k = from; k <= to; ++k)
            r.push_back(k);
        return r;
    };
    struct Case
    {
        std::string planes;
        std::vector<int32_t> left;
    };
    std::vector<int32_t> withoutLocaliser = range(1, 120);
    // With three axial and three coronal images the axial ones stay whichever come first:
    // "aaacccss" keeps 1 to 3, "cccaaass" keeps 4 to 6. With two against two in "aacc" nothing is
    // dropped. In "aaa?c" the image without a dataset goes together with the coronal one.
    const Case cases[] = {
        {std::string(60, 'a') + "c" + std::string(60, 'a'), [&] {
             std::vector<int32_t> r = range(1, 60);
             for (int32_t k = 62; k <= 121; ++k)
                 r.push_back(k);
             return r;
         }()},
        {"cs" + std::string(120, 'a'), range(3, 122)},
        {"aaacccss", {1, 2, 3}},
        {"cccaaass", {4, 5, 6}},
        {"aacc", {1, 2, 3, 4}},
        {"aaa?c", {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.planes);
        // The slot is reused, and the previous case may have left fewer images in it.
        store.UnloadSeries(Source);
        series(c.planes);
        form->DropMinorityPlanes(Source);
        EXPECT_EQ(left(), c.left);
    }
    store.UnloadSeries(Source);
    series("aaaac");
    // With the switch off neither step may drop anything, so even the single coronal image
    // remains.
    OrientationSortBeforMprEnabled = false;
    form->SetupMPRSeries(Source);
    form->DropMinorityPlanes(Source);
    EXPECT_EQ(left(), range(1, 5));
}

TEST_F(MprPreparation, OnlyAStackWithZRisingIsAscending)
{
    struct Case
    {
        const char* name;
        float first[3];
        float last[3];
        bool ascending;
    };
    // The sagittal case shows that a rise in z alone is not enough: z grows by 5 while x moves by
    // 200, so the stack runs mainly along x and does not count as ascending. Equal first and last
    // positions do not count either.
    const Case cases[] = {
        {"feet first", {0, 0, -100}, {0, 0, 100}, true},
        {"head first", {0, 0, 100}, {0, 0, -100}, false},
        {"sagittal", {-100, 0, 0}, {100, 0, 5}, false},
        {"one position", {0, 0, 0}, {0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.UnloadSeries(Source);
        series("aaa");
        // Only the first and the last image get a position, as the expected answers depend on
        // these two.
        std::copy(c.first, c.first + 3, store.GetDataChange(Source, 1)->ImagePosition);
        std::copy(c.last, c.last + 3, store.GetDataChange(Source, 3)->ImagePosition);
        EXPECT_EQ(form->IsAscendingStack(Source), c.ascending);
    }
    store.UnloadSeries(Source);
    // An unloaded series is answered with false, so callers need not check for it first.
    EXPECT_FALSE(form->IsAscendingStack(Source));
}

TEST_F(MprPreparation, TheHeightForTheDriversIsLogged)
{
    ASSERT_TRUE(loadVolume(ctstudy::VolumeSpec{}, Source));
    Tmprf* saved = mprf;
    // The global engine is swapped only after the asserted load, so an early return cannot leave
    // mprf pointing at this fixture's engine.
    mprf = engine.get();
    devodirtest::LogCapture log(QV_LOG_TRACE);
    EXPECT_EQ(form->ReconstructImageHeightFromSource(Source, 2), 76);
    EXPECT_EQ(log.count("ReconstructImageHeightFromSource (source:0, image: 2)"), 1u) << log.text();
    mprf = saved;
}

// ---------------------------------------------------------------- windows

class MprWindowCopy : public MprForm
{
protected:
    MprWindowCopy()
    {
        savedForm = NEWDATAFORM;
        NEWDATAFORM = form.get();
        // Stands in for the viewer's manual windows, keyed by series and image. Without `create`
        // an unknown key gives null and leaves the map alone, which lets a test tell "looked up"
        // from "made". The entries sit behind unique_ptr, so returned pointers stay valid while
        // the map grows. Each viewer passed in is recorded.
        form->GetManualWindowEntryCall = [this](TFORM_MAIN* viewer, int32_t series, int32_t image,
                                                bool create) -> VoiLutParam* {
            viewers.push_back(viewer);
            const auto key = std::make_pair(series, image);
            auto it = manual.find(key);
            if (it == manual.end()) {
                if (!create)
                    return nullptr;
                it = manual.emplace(key, std::make_unique<VoiLutParam>()).first;
            }
            return it->second.get();
        };
        // The target has one image more than the source, so a copy that ran over the source's
        // count would miss image 3.
        allocate(0, 2);
        allocate(Target, 3);
    }
    ~MprWindowCopy() override
    {
        // The image records hold bare pointers into `entries`, which is destroyed before the
        // members of the base class. The lists are emptied here so that no record is left with a
        // dangling window.
        for (int32_t series : {0, Target})
            for (int32_t k = 1; k <= 3; ++k)
                if (DataChange* change = store.HasDataChange(series, k)) {
                    change->VoiLutParmList.clear();
                    change->CurrentVoiLut = nullptr;
                }
        // A test may have entered the address of a viewer on its own stack.
        viewerTable()[0][0] = nullptr;
        NEWDATAFORM = savedForm;
    }
    // `count` window entries on image 1 of the series; the current one at `current` (-1: one outside).
    void windows(int32_t series, int32_t count, int32_t current)
    {
        DataChange* change = store.GetDataChange(series, 1);
        for (int32_t n = 0; n < count; ++n) {
            entries.push_back(std::make_unique<VoiLutParam>());
            change->VoiLutParmList.push_back(entries.back().get());
        }
        // A negative place makes the current window one that exists but is missing from the list,
        // so a search for it finds nothing.
        if (current >= 0) {
            change->CurrentVoiLut = change->VoiLutParmList[static_cast<size_t>(current)];
        } else {
            entries.push_back(std::make_unique<VoiLutParam>());
            change->CurrentVoiLut = entries.back().get();
        }
    }

    TNEWDATAFORM* savedForm = nullptr;
    std::map<std::pair<int32_t, int32_t>, std::unique_ptr<VoiLutParam>> manual;
    std::vector<std::unique_ptr<VoiLutParam>> entries;
    std::vector<TFORM_MAIN*> viewers;
    TNEWTOPFORM_R band{nullptr, MenuBandCommandCalls(form->Context.Viewers, form->Context.Store)};
};

TEST_F(MprWindowCopy, TheCurrentPlaceAndTheManualWindowGoOver)
{
    struct Case
    {
        const char* name;
        int32_t sourceCount, sourceCurrent, targetCount;
        bool manualWindow;
        // Places count from 0. Source place 3 does not exist in a target list of two entries, so
        // the target keeps place 0. The manual window goes over even then, because it does not
        // depend on the lists.
        int32_t targetCurrent;   // place after the copy; -1: left as it was (place 0)
    };
    const Case cases[] = {
        {"place 2 of 4", 4, 2, 4, true, 2},
        {"no manual window", 4, 3, 4, false, 3},
        {"current not in the list", 4, -1, 4, true, 0},
        {"target list shorter", 4, 3, 2, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // windows() appends, so the lists of the previous case have to go first or the places
        // would shift.
        for (int32_t series : {0, Target}) {
            store.GetDataChange(series, 1)->VoiLutParmList.clear();
            store.GetDataChange(series, 1)->CurrentVoiLut = nullptr;
        }
        manual.clear();
        windows(0, c.sourceCount, c.sourceCurrent);
        windows(Target, c.targetCount, 0);
        if (c.manualWindow) {
            // The manual window is set on source image 1 alone, yet it is expected on all three
            // target images.
            VoiLutParam* m = form->GetManualWindowEntryCall(nullptr, 0, 1, true);
            m->Centre = 40;
            m->Width = 400;
        }
        band.CopyWindowSelection(0, Target, nullptr);
        const DataChange* target = store.HasDataChange(Target, 1);
        EXPECT_EQ(target->CurrentVoiLut, target->VoiLutParmList[static_cast<size_t>(c.targetCurrent)]);
        for (int32_t k = 1; k <= 3; ++k) {
            const auto it = manual.find({Target, k});
            if (!c.manualWindow) {
                // When the source has no manual window, the copy must not create empty ones on the
                // target.
                EXPECT_EQ(it, manual.end()) << k;
                continue;
            }
            ASSERT_NE(it, manual.end()) << k;
            EXPECT_EQ(it->second->Centre, 40) << k;
            EXPECT_EQ(it->second->Width, 400) << k;
        }
    }
}

TEST_F(MprWindowCopy, WithoutAViewerTheFirstViewportMakesTheEntries)
{
    TFORM_MAIN first(nullptr, NewViewerContext(), 0, 0, 0, 0, 1, 0);
    TFORM_MAIN given(nullptr, NewViewerContext(), 0, 0, 0, 0, 2, 0);
    viewerTable()[0][0] = &first;
    windows(0, 2, 1);
    windows(Target, 2, 0);
    form->GetManualWindowEntryCall(nullptr, 0, 1, true)->Centre = 7;
    QObject other;
    // Null and an object that is no viewer both fall back to the first viewport. Only a real
    // TFORM_MAIN is used as given.
    for (QObject* viewer : std::initializer_list<QObject*>{nullptr, &other, &given}) {
        // Forgets earlier calls, among them the test's own lookup above, which passed null and
        // would fail the comparison below.
        viewers.clear();
        band.CopyWindowSelection(0, Target, viewer);
        ASSERT_FALSE(viewers.empty());
        for (TFORM_MAIN* used : viewers)
            EXPECT_EQ(used, viewer == &given ? &given : &first);
    }
    EXPECT_EQ(manual.at({Target, 3})->Centre, 7);
}

TEST_F(MprWindowCopy, ASourceWithoutWindowsOfItsOwnHandsOverTheWindowItShows)
{
    // The source's image 1 has only the three automatic levels and a typed
    // window; the reconstruction's dataset carries the source's automatic
    // window as its first entry, before its own levels and its typed window.
    struct Case
    {
        const char* name;
        int32_t sourceCurrent;   // place in: used pixel, max pixel, histogram, "Manuell"
        // The carried window shifts the target list by one, so copying the bare place would be
        // wrong: source place 3 is "Manuell", but target place 3 is the histogram level. The typed
        // window therefore lands on 4, and an automatic level lands on the carried window at 0.
        int32_t targetCurrent;   // place in: carried window, the three levels, "Manuell"
    };
    const Case cases[] = {
        {"used pixel level", 0, 0},
        {"max pixel level", 1, 0},
        {"histogram level", 2, 0},
        {"typed window", 3, 4},
    };
    // The fixture's vector owns the entry and the image lists merely borrow it, so entries of
    // earlier cases stay alive until the fixture goes.
    const auto entry = [this](uint8_t kind, const char* name) {
        entries.push_back(std::make_unique<VoiLutParam>());
        entries.back()->Kind = kind;
        std::strncpy(entries.back()->Name, name, sizeof entries.back()->Name - 1);
        return entries.back().get();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataChange* source = store.GetDataChange(0, 1);
        DataChange* target = store.GetDataChange(Target, 1);
        source->VoiLutParmList = {entry(2, "AutoLevel Used Pixel"), entry(3, "AutoLevel Max Pixel"),
                                  entry(4, "AutoLevel Histogram"), entry(0, "Manuell")};
        target->VoiLutParmList = {entry(0, ""), entry(2, "AutoLevel Used Pixel"), entry(3, "AutoLevel Max Pixel"),
                                  entry(4, "AutoLevel Histogram"), entry(0, "Manuell")};
        source->CurrentVoiLut = source->VoiLutParmList[static_cast<size_t>(c.sourceCurrent)];
        // Starts on place 1, which no case expects, so a copy that does nothing fails in all four.
        target->CurrentVoiLut = target->VoiLutParmList[1];
        band.CopyWindowSelection(0, Target, nullptr);
        EXPECT_EQ(target->CurrentVoiLut, target->VoiLutParmList[static_cast<size_t>(c.targetCurrent)]);
    }
}
