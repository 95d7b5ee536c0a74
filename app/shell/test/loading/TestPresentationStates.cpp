// Presentation states of an image found in its study's PR series and applied
// as the frame's graphics, by the reader module loaded at the first state;
// annotations copied between images; the magnification test over real and
// generated headers.

#include "StudyTreeTestSupport.h"

#include "OutputDebugString.h"
#include "PresentationStateModule.h"
#include "QVAnnotationPointList.h"

#include <dcmtk/dcmpstat/dvpsga.h>
#include <dcmtk/dcmpstat/dvpsgr.h>
#include <dcmtk/dcmpstat/dvpstx.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

using devodirtest::pydicomFile;
using devodirtest::readFile;
using studytree::BlockOf;

namespace {

const std::string CtSmall = pydicomFile("CT_small.dcm").string();
// Both UIDs have to be those inside CT_small.dcm: one test reads the file itself, and a state is
// found only if it refers to the image by them.
const std::string CtStudy = "1.3.6.1.4.1.5962.1.2.1.20040119072730.12322";
const std::string CtInstance = "1.3.6.1.4.1.5962.1.1.1.1.1.20040119072730.12322";

std::unique_ptr<DVPSGraphicObject> graphic(DVPSGraphicType type, const std::vector<Float32>& data)
{
    auto object = std::make_unique<DVPSGraphicObject>();
    EXPECT_TRUE(object->setGraphicType(type).good());
    // The count is in points, not in numbers: the data holds x and y in turn, so six values are
    // three points.
    EXPECT_TRUE(object->setData(data.size() / 2, data.data(), DVPSA_pixels).good());
    return object;
}

// One Graphic Annotation Sequence item: the layer bytes, the graphic types
// given, one text object, and image references (none: every image).
struct AnnotationItem
{
    std::string layer = "Befund";
    std::vector<DVPSGraphicType> types{};
    // With the defaults an item has no graphics, no text and no reference, so a test names just
    // the parts it is about.
    bool text = false;
    std::vector<std::pair<std::string, unsigned long>> references{}; // instance, frame (0: the image)
};

// A presentation state of CT_small's study that references `referenced`
// in each of `seriesReferences` Referenced Series items.
std::unique_ptr<QVDicomDataset> presentationState(const std::vector<AnnotationItem>& items,
                                                  const std::string& characterSet = "",
                                                  const std::string& studyUid = CtStudy,
                                                  const std::string& referenced = CtInstance,
                                                  int seriesReferences = 1)
{
    // The raw dataset is filled here and handed over to the QVDicomDataset at the end; nothing in
    // between deletes it.
    auto* d = new DcmDataset();
    d->putAndInsertString(DCM_SOPClassUID, UID_GrayscaleSoftcopyPresentationStateStorage);
    d->putAndInsertString(DCM_StudyInstanceUID, studyUid.c_str());
    if (!characterSet.empty())
        d->putAndInsertString(DCM_SpecificCharacterSet, characterSet.c_str());
    for (int s = 0; s < seriesReferences; ++s) {
        DcmItem* series = nullptr;
        // Item number -2 appends a new item on each pass. With 0 the second pass would get the
        // first item again, and a state with two series references could not be built.
        d->findOrCreateSequenceItem(DCM_ReferencedSeriesSequence, series, -2);
        series->putAndInsertString(DCM_SeriesInstanceUID, ("2.25.77." + std::to_string(s)).c_str());
        DcmItem* image = nullptr;
        series->findOrCreateSequenceItem(DCM_ReferencedImageSequence, image, -2);
        image->putAndInsertString(DCM_ReferencedSOPClassUID, UID_CTImageStorage);
        image->putAndInsertString(DCM_ReferencedSOPInstanceUID, referenced.c_str());
    }
    for (const AnnotationItem& a : items) {
        DVPSGraphicAnnotation annotation;
        // This layer name only serves the writing; the item's own bytes replace it afterwards.
        annotation.setAnnotationLayer("X");
        // Every type gets the same three points, (10,10), (20,20) and (30,10). The release hands
        // each object to the annotation, which owns it from then on.
        for (DVPSGraphicType type : a.types)
            annotation.addGraphicObject(graphic(type, {10, 10, 20, 20, 30, 10}).release());
        if (a.text) {
            auto text = std::make_unique<DVPSTextObject>();
            EXPECT_TRUE(text->setAnchorPoint(5, 6, DVPSA_pixels, false).good());
            EXPECT_TRUE(text->setText("Herd").good());
            annotation.addTextObject(text.release());
        }
        // Frame 0 means a reference to the whole image; another value names one frame, counted
        // from 1 as DICOM does.
        for (const auto& [instance, frame] : a.references)
            EXPECT_TRUE(annotation
                            .addImageReference(UID_CTImageStorage, instance.c_str(), frame,
                                               frame == 0 ? DVPSB_currentImage : DVPSB_currentFrame)
                            .good());
        DcmItem* item = nullptr;
        d->findOrCreateSequenceItem(DCM_GraphicAnnotationSequence, item, -2);
        EXPECT_TRUE(annotation.write(*item).good());
        // The layer's bytes as they stand, whatever the character set.
        item->putAndInsertString(DCM_GraphicLayer, a.layer.c_str());
    }
    return std::make_unique<QVDicomDataset>(d, true);
}

// The tree has one study with an image series and a PR series. States are hung on the PR record,
// the image's records lie in Slot, and the two are linked by nothing but the study and instance
// UIDs. A test usually calls loadImage, addState and apply in this order and then looks at
// graphics.
class PresentationStates : public studytree::StudyTreeForm
{
protected:
    static constexpr int32_t Slot = 6;

    PresentationStates()
    {
        patient = addPatient();
        study = addStudy(patient, CtStudy);
        imageSeries = addSeries(study, {CtSmall}, "CT");
        prSeries = addSeries(study, {}, "PR");
    }

    // The image record of CT_small with `frames` frames.
    void loadImage(int32_t frames = 1)
    {
        // The slot has to be allocated before its records can be filled. No file is read: the
        // records get just the values that finding and applying a state need.
        allocate(Slot, 1);
        store.GetSerieBilder(Slot)->TreeItem = imageSeries;
        DataChange* change = store.GetDataChange(Slot, 1);
        change->SOPInstanceUID = CtInstance;
        change->StudyInstanceUID = CtStudy;
        change->FrameCount = frames;
        change->Columns = 128;
        change->Rows = 128;
    }

    void addState(std::unique_ptr<QVDicomDataset> state, TElTreeItem* series = nullptr)
    {
        // The record's list holds raw pointers, so the unique_ptr has to let go of the state.
        // Without a series given, the state goes to the fixture's own PR series.
        dataOf(series != nullptr ? series : prSeries)->PresentationStates.push_back(state.release());
    }

    // Finds and applies the states of image 1 for the frame, as image reading does.
    void apply(int32_t frame = 0)
    {
        // The states are applied in the order of the search. That order can be seen in the result:
        // graphics of the first state are visible, those of a further one hidden.
        for (IQVDataset* state : form->FindPresentationStates(imageSeries, CtStudy, CtInstance))
            form->ApplyPresentationState(state, Slot, 1, frame);
    }

    // This is a reference into the store, not a copy, so it shows what has been applied up to the
    // moment it is read.
    TAnnotationList& graphics(int32_t frame = 0) { return store.GetFrameData(Slot, 1, frame)->PRGraphics; }

    std::map<int32_t, int> typeCounts(int32_t frame = 0)
    {
        std::map<int32_t, int> counts;
        // A type met for the first time starts at 0, so types that do not occur are missing from
        // the map and a comparison with an expected map also rules out extra types.
        for (const auto& a : graphics(frame))
            ++counts[a->GetType()];
        return counts;
    }

    TElTreeItem* patient = nullptr;
    TElTreeItem* study = nullptr;
    TElTreeItem* imageSeries = nullptr;
    TElTreeItem* prSeries = nullptr;
};

} // namespace

TEST_F(PresentationStates, EveryGraphicTypeAndTextBecomeGraphicsOfFrameZeroInTheirLayer)
{
    loadImage();
    // The point object has three points of two lines each, 6 lines. The polyline and the curve
    // give 2 areas, the circle and the ellipse 2 ellipses, and the text 1, so eleven graphics in
    // all.
    addState(presentationState({{.layer = "Befund",
                                 .types = {DVPST_point, DVPST_polyline, DVPST_interpolated, DVPST_circle,
                                           DVPST_ellipse},
                                 .text = true}}));
    apply();
    // A point is two crossing lines; polylines and interpolated curves are
    // areas; circles and ellipses ellipses.
    EXPECT_EQ(typeCounts(), (std::map<int32_t, int>{{AnnotationLine, 6},
                                                    {AnnotationArea, 2},
                                                    {AnnotationEllipse, 2},
                                                    {AnnotationText, 1}}))
        << "three points of the point object";
    for (const auto& a : graphics()) {
        EXPECT_EQ(a->GetLayer(), "Befund");
        EXPECT_TRUE(a->GetVisible());
    }
}

// The reader module is loaded when the first state is applied, not before;
// a module that cannot be loaded leaves the image without graphics. Each case
// runs in a process of its own, where no state has been applied yet.
constexpr const char* ReaderModuleVariable = "DEVODIR_TEST_PRSTATE_MODULE";

// The prefix keeps this test out of a normal run. The parameterised test below starts it in a
// child process and reads the three printed lines.
TEST_F(PresentationStates, DISABLED_ReaderModuleChild)
{
    const char* path = std::getenv(ReaderModuleVariable);
    // An unset or empty variable leaves the module's default place in force.
    if (path != nullptr && *path != '\0')
        InstallPresentationStateModule(path);
    loadImage();
    addState(presentationState({{.layer = "Befund", .types = {DVPST_circle}, .text = true}}));
    // The states are searched for before the first output, so "LOADED BEFORE 0" shows that finding
    // a state does not load the module; only applying it does.
    form->FindPresentationStates(imageSeries, CtStudy, CtInstance);
    std::cout << "LOADED BEFORE " << PresentationStateModuleLoaded() << std::endl;
    apply();
    std::cout << "LOADED AFTER " << PresentationStateModuleLoaded() << std::endl;
    std::cout << "GRAPHICS " << graphics().size() << std::endl;
}

struct ReaderModuleCase
{
    const char* name;
    const char* module; // empty: the one beside the program
    const char* expected;
};

class ReaderModule : public ::testing::TestWithParam<ReaderModuleCase>
{
};

TEST_P(ReaderModule, IsLoadedAtTheFirstStateApplied)
{
    const ReaderModuleCase& c = GetParam();
    std::string output;
    // The child has to end with 0 in both cases, so a module that cannot be loaded must not make
    // the program fail. The module path travels in the environment.
    ASSERT_EQ(devodirtest::RunTestsInChild("PresentationStates.DISABLED_ReaderModuleChild",
                                           {std::string(ReaderModuleVariable) + "=" + c.module}, output),
              0)
        << output;
    // The expected text spans three lines, so their order and neighbourhood are tested along with
    // their values.
    EXPECT_NE(output.find(c.expected), std::string::npos) << output;
}

// The state has a circle and a text, hence 2 graphics with the module and 0 without it.
INSTANTIATE_TEST_SUITE_P(
    Modules, ReaderModule,
    ::testing::Values(ReaderModuleCase{"BesideTheProgram", "", "LOADED BEFORE 0\nLOADED AFTER 1\nGRAPHICS 2\n"},
                      ReaderModuleCase{"Missing", "/nonexistent/libdevodir_prstate.so",
                                       "LOADED BEFORE 0\nLOADED AFTER 0\nGRAPHICS 0\n"}),
    [](const ::testing::TestParamInfo<ReaderModuleCase>& info) { return std::string(info.param.name); });

TEST_F(PresentationStates, StatesOfAnotherStudyAreNeverSearched)
{
    loadImage();
    TElTreeItem* other = addStudy(patient, "2.25.999");
    TElTreeItem* otherPr = addSeries(other, {}, "PR");
    // The state refers to the very image that is loaded, by the default argument, so the study
    // alone keeps it out.
    addState(presentationState({{.types = {DVPST_circle}}}, "", "2.25.999"), otherPr);
    apply();
    EXPECT_TRUE(graphics().empty());
    EXPECT_TRUE(form->FindPresentationStates(imageSeries, CtStudy, CtInstance).empty());
}

TEST_F(PresentationStates, StateReferencingTheImageTwiceIsAppliedOnce)
{
    loadImage();
    // Two series items name the same image. The state must be found once and give 2 graphics, the
    // circle and the text; applied for each reference it would give 4.
    addState(presentationState({{.types = {DVPST_circle}, .text = true}}, "", CtStudy, CtInstance, 2));
    EXPECT_EQ(form->FindPresentationStates(imageSeries, CtStudy, CtInstance).size(), 1u);
    apply();
    EXPECT_EQ(graphics().size(), 2u);
}

TEST_F(PresentationStates, StateOfAnotherImageAddsNothing)
{
    loadImage();
    // The counterpart to the test of the other study: here the study is right and only the
    // referenced image differs.
    addState(presentationState({{.types = {DVPST_circle}}}, "", CtStudy, "2.25.5"));
    apply();
    EXPECT_TRUE(graphics().empty());
}

TEST_F(PresentationStates, FrameZeroOfAMultiFrameImageTestsFrameOne)
{
    loadImage(3);
    // Frames count from 0 in the store and from 1 in the references. Frame 0 therefore takes the
    // layer "Eins" of reference 1, while "Zwei" belongs to index 1.
    addState(presentationState({{.layer = "Eins", .types = {DVPST_circle}, .references = {{CtInstance, 1}}},
                                {.layer = "Zwei", .types = {DVPST_ellipse}, .references = {{CtInstance, 2}}}}));
    apply(0);
    ASSERT_EQ(graphics(0).size(), 1u);
    EXPECT_EQ(graphics(0)[0]->GetLayer(), "Eins");
}

TEST_F(PresentationStates, LayerNamesFollowTheCharacterSet)
{
    loadImage();
    // The same name is written twice in different bytes: C3 A4 for the umlaut under ISO_IR 192,
    // which is UTF-8, and E4 under ISO_IR 100, which is Latin-1. Both must come out as the same
    // text.
    addState(presentationState({{.layer = "L\xC3\xA4sion", .types = {DVPST_circle}}}, "ISO_IR 192"));
    addState(presentationState({{.layer = "L\xE4sion", .types = {DVPST_circle}}}, "ISO_IR 100"));
    apply();
    ASSERT_EQ(graphics().size(), 2u);
    EXPECT_EQ(graphics()[0]->GetLayer(), "Läsion");
    EXPECT_EQ(graphics()[1]->GetLayer(), "Läsion");
    EXPECT_TRUE(graphics()[0]->GetVisible());
    EXPECT_FALSE(graphics()[1]->GetVisible()) << "a further state's graphics arrive hidden";
}

TEST_F(PresentationStates, ImageReadingAppliesTheStatesOfItsStudy)
{
    addState(presentationState({{.types = {DVPST_circle}}}));
    // The form's own lookup in place of the fixture's empty one.
    form->Loader->Calls.FindPresentationStates = [this](TElTreeItem* item, const TQVString& study,
                                                        const TQVString& sop) {
        return form->FindPresentationStates(item, study, sop);
    };
    allocate(Slot, 1);
    store.GetSerieBilder(Slot)->TreeItem = imageSeries;
    store.GetDATA(Slot, 1)->SetName(CtSmall);
    // Neither loadImage nor apply is used here. The reading must fill the records and apply the
    // state on its own, and 0 is its success value.
    ASSERT_EQ(form->Loader->BildInSpeicher(CtSmall, false, Slot, 1, false), 0);
    EXPECT_EQ(graphics().size(), 1u);
}

TEST_F(PresentationStates, PresentationStateObjectsFetchedForTheSeriesAreFound)
{
    loadImage();
    const std::string path = folder.file("pr.dcm");
    std::unique_ptr<QVDicomDataset> state = presentationState({{.types = {DVPST_ellipse}}});
    DcmFileFormat file(state->getDcmDataset());
    ASSERT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good());
    // This PR series has a file path and no state in its record yet, unlike the fixture's own
    // series, which is filled directly.
    TElTreeItem* fetched = addSeries(study, {path}, "PR");
    dataOf(fetched)->SetNavigatorItem(0);
    // The fetch has to come before apply, because the search looks at the states already held by
    // the records.
    form->Loader->FetchSeriesDatasets(fetched);
    apply();
    EXPECT_EQ(typeCounts(), (std::map<int32_t, int>{{AnnotationEllipse, 1}}));
}

TEST_F(PresentationStates, CopyingAnnotationsCopiesEverySourceFrameAndKeepsExistingOnes)
{
    allocate(Slot, 2);
    store.GetDataChange(Slot, 1)->FrameCount = 3;
    store.GetDataChange(Slot, 2)->FrameCount = 1;
    for (int32_t f = 0; f < 3; ++f) {
        // Annotations and presentation graphics get different types, so a mix-up of the two lists
        // would show.
        store.GetFrameData(Slot, 1, f)->Annotations.push_back(std::make_unique<QVAnnotationFloat>(AnnotationLine));
        store.GetFrameData(Slot, 1, f)->PRGraphics.push_back(std::make_unique<QVAnnotationFloat>(AnnotationArea));
    }
    store.GetFrameData(Slot, 2, 0)->Annotations.push_back(std::make_unique<QVAnnotationText>(AnnotationText));

    // The source comes first, then the target, each as slot and image. The source has three
    // frames, the target one.
    form->CopyImageAnnotations(Slot, 1, Slot, 2);

    const TAnnotationList& first = store.GetFrameData(Slot, 2, 0)->Annotations;
    ASSERT_EQ(first.size(), 2u);
    // The target's own text stays in front and the copied line is appended: 1 and 1 make the 2
    // entries.
    EXPECT_EQ(first[0]->GetType(), AnnotationText);
    EXPECT_EQ(first[1]->GetType(), AnnotationLine);
    for (int32_t f = 0; f < 3; ++f) {
        EXPECT_EQ(store.GetFrameData(Slot, 2, f)->PRGraphics.size(), 1u) << f;
        // The objects must be different ones. Two lists of owning pointers to the same object
        // would delete it twice.
        EXPECT_NE(store.GetFrameData(Slot, 2, f)->PRGraphics[0].get(), store.GetFrameData(Slot, 1, f)->PRGraphics[0].get());
    }
    // The copy follows the source's frames: index 2 gets its annotation although the target's
    // frame count is 1.
    EXPECT_EQ(store.GetFrameData(Slot, 2, 2)->Annotations.size(), 1u);
    EXPECT_EQ(store.GetFrameData(Slot, 1, 0)->Annotations.size(), 1u) << "the source stays";

    // Source and target are the same list here. A loop that appended while reading up to the
    // current end would never finish; 1 entry must become exactly 2.
    form->CopyImageAnnotations(Slot, 1, Slot, 1);
    EXPECT_EQ(store.GetFrameData(Slot, 1, 0)->Annotations.size(), 2u) << "a copy onto itself doubles once";
}

// ---- magnification --------------------------------------------------------------

class Magnification : public studytree::StudyTreeForm
{
protected:
    // The whole file is put into one global memory block, which the fixture owns and frees in its
    // destructor.
    Magnification() : block(BlockOf(readFile(CtSmall))) {}
    ~Magnification() override { GlobalFree(block); }

    // The search list as the settings give it: the built-in entries, then
    // the server file's SearchString1, 2, ... up to the first empty one
    // (the reader itself is tested with the settings).
    static void searchFor(const std::vector<TQVString>& configured)
    {
        // The list is global, so it is set back to the built-in entries first; otherwise the words
        // of an earlier test would still be searched.
        MagnificationKeywords = BuiltInMagnificationKeywords();
        MagnificationKeywords.insert(MagnificationKeywords.end(), configured.begin(), configured.end());
    }

    HGLOBAL block;
};

TEST_F(Magnification, LowerCaseSearchTextFindsTheImageComments)
{
    searchFor({"compressed"});
    EXPECT_TRUE(form->IsMammoMagnification(block, nullptr));
}

TEST_F(Magnification, TextAfterAnEmptySearchStringIsNotSearched)
{
    searchFor({});   // SearchString1 empty: SearchString2 is never read
    // The built-in entries alone do not match this image, so the hit in the test above comes from
    // the configured word.
    EXPECT_FALSE(form->IsMammoMagnification(block, nullptr));
}

TEST_F(Magnification, PrivateValueIsFoundOnlyInTheDump)
{
    std::string debugText;
    // The sink writes into the local string, so the previous one has to be put back before the
    // function ends.
    const DebugOutputSink previous = SetDebugOutputSink([&](const std::string& text) { debugText += text; });
    searchFor({"HISPEED CT"});
    EXPECT_FALSE(form->IsMammoMagnification(block, nullptr));
    // With the dump switched off the values are tested without one, so no debug text may appear.
    EXPECT_TRUE(debugText.empty());

    // The switch is turned on between two otherwise equal calls, so the change from false to true
    // is due to the dump alone.
    CheckMammoEnlargementDump = true;
    EXPECT_TRUE(form->IsMammoMagnification(block, nullptr));
    SetDebugOutputSink(previous);
    // The dump holds "HiSpeed CT/i" while the search text is "HISPEED CT": a part of the value is
    // enough and case is ignored.
    EXPECT_NE(debugText.find("(0009,1004) SH [HiSpeed CT/i]"), std::string::npos) << debugText.substr(0, 400);
}

TEST_F(Magnification, DumpOfAPrefixShowsTheHeaderAndNothingForNoObject)
{
    const std::string path = folder.file("big.dcm");
    studytree::WriteMammo(path, {.view = "RCC", .size = 600});
    // Only the first 120000 bytes go into the block, so the object is cut short. The values of its
    // header must still be dumped.
    HGLOBAL prefix = BlockOf(readFile(path), 120000);
    const TQVString dump = form->DumpObjectText(prefix);
    // The dump is a string of its own, so the block can be freed before the text is examined.
    GlobalFree(prefix);
    EXPECT_NE(dump.find("(0018,5101) CS [RCC]"), std::string::npos) << dump;
    // The failure marker is a handle value without an object behind it. It has to be recognised,
    // like null, before the memory is read, and both give an empty text.
    EXPECT_TRUE(form->DumpObjectText(HdoMarker(HDO_FAILED)).empty());
    EXPECT_TRUE(form->DumpObjectText(nullptr).empty());
}
