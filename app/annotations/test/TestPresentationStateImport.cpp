// Presentation-state graphics and texts as annotations of a frame: objects
// made here with DCMTK and taken as the program's reader takes them, and the
// same read back from a presentation-state file.

#include "AnnotationStoreTestSupport.h"
#include "PresentationStateReader.h"
#include "QVAnnotationPointList.h"
#include "QVAnnotationPr.h"
#include "SettingsGlobals.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/dcmpstat/dvpsga.h>
#include <dcmtk/dcmpstat/dvpsgr.h>
#include <dcmtk/dcmpstat/dvpstx.h>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

using annotationstoretest::ScopedGlobal;
using annotationstoretest::SeriesInStore;

namespace {

using Box = std::array<int32_t, 4>;   // image x, y of the first point, then of the second

// Builds a DCMTK graphic object from a flat list of x, y, x, y values, so {10, 20, 30, 40} makes
// two points. Units default to pixels; DVPSA_display means fractions of the image. It uses EXPECT
// because ASSERT cannot stand in a function that returns a value: a refused setting is reported,
// and the object is returned all the same.
std::unique_ptr<DVPSGraphicObject> graphic(DVPSGraphicType type, const std::vector<Float32>& data,
                                           DVPSannotationUnit unit = DVPSA_pixels, bool filled = false)
{
    auto object = std::make_unique<DVPSGraphicObject>();
    EXPECT_TRUE(object->setGraphicType(type).good());
    EXPECT_TRUE(object->setData(data.size() / 2, data.data(), unit).good());
    if (filled) {
        EXPECT_TRUE(object->setFilled(true).good());
    }
    return object;
}

// A graphic object that declares more points than its data holds: the
// points past the data cannot be read.
std::unique_ptr<DVPSGraphicObject> graphicWithMissingPoints(const char* type, uint16_t declared,
                                                            const std::vector<Float32>& data)
{
    // The object is read from a data set item because the count and the data can disagree there,
    // whereas graphic() derives the count from the data.
    DcmItem item;
    item.putAndInsertString(DCM_GraphicAnnotationUnits, "PIXEL");
    // With declared = 3 and four floats in the data, two points are readable and the third is not.
    item.putAndInsertUint16(DCM_NumberOfGraphicPoints, declared);
    item.putAndInsertFloat32Array(DCM_GraphicData, data.data(), static_cast<unsigned long>(data.size()));
    item.putAndInsertString(DCM_GraphicType, type);
    auto object = std::make_unique<DVPSGraphicObject>();
    object->read(item);   // reports the short data; the object keeps what it read
    // The declared count must survive the read; otherwise an importer would never ask for the
    // points that are missing, and the tests built on this would check nothing.
    EXPECT_EQ(object->getNumberOfPoints(), declared);
    return object;
}

// Holds a store with one loaded series and the helpers to import into one frame and look at the
// outcome. importGraphic appends to the frame's list, graphics() gives that list, result() one
// entry as a point list, and box() the image position of a two-point entry. Importing does not
// empty the list, so a test that imports several times either clears it first or counts on the
// order of the calls.
class PresentationStateImport : public SeriesInStore
{
protected:
    // The image is 512 wide and 256 high. The sides differ so that a mix-up of width and height
    // shows in the tests with display units.
    PresentationStateImport() { loadSeries(1, 512, 256); }

    // The live list of the frame, not a copy: clear() on it empties the frame. Slot, 1 and 0 have
    // to match what the imports are given.
    TAnnotationList& graphics() { return store.GetFrameData(Slot, 1, 0)->PRGraphics; }

    QVAnnotationPointList& result(size_t index)
    {
        // EXPECT does not stop the test, but at() throws for the same index, so no entry past the
        // end is ever touched.
        EXPECT_LT(index, graphics().size());
        return dynamic_cast<QVAnnotationPointList&>(*graphics().at(index));
    }

    static Box box(const QVAnnotationPointList& annotation)
    {
        EXPECT_EQ(annotation.GetPointCount(), 2);
        const QVAnnotationPoint* a = annotation.GetPoint(0);
        const QVAnnotationPoint* b = annotation.GetPoint(1);
        // An annotation with fewer points gives a box of zeros in addition to the failed count, so
        // the pointers are not followed when null.
        if (a == nullptr || b == nullptr)
            return {};
        // In hundredths of a pixel, which is why pixel 7 appears as 700 in the tests.
        return {a->imageX, a->imageY, b->imageX, b->imageY};
    }

    // Chooses the importer by the graphic type. The layer is fixed and the character set empty,
    // since the tests that care about them call the importers directly.
    void importGraphic(DVPSGraphicObject& object, bool hidden = false)
    {
        // The importers take the program's own value type, not the DCMTK object, so each test also
        // goes through this conversion.
        const PrGraphicObject values = PrGraphicObjectOf(object);
        // There is no default branch: a type outside these five would leave the list as it is, and
        // the size check in the test would fail.
        switch (values.Type) {
        case DVPST_point:
            ImportPrPoints(&store, values, "", Slot, 1, 0, "Befund", hidden);
            break;
        case DVPST_polyline:
            ImportPrPolyline(&store, values, "", Slot, 1, 0, "Befund", hidden);
            break;
        case DVPST_interpolated:
            ImportPrInterpolated(&store, values, "", Slot, 1, 0, "Befund", hidden);
            break;
        case DVPST_circle:
            ImportPrCircle(&store, values, "", Slot, 1, 0, "Befund", hidden);
            break;
        case DVPST_ellipse:
            ImportPrEllipse(&store, values, "", Slot, 1, 0, "Befund", hidden);
            break;
        }
    }
};

} // namespace

// ---- the shapes -------------------------------------------------------------------

TEST_F(PresentationStateImport, PointBecomesTwoCrossingLines)
{
    auto object = graphic(DVPST_point, {10.7f, 20.2f});
    importGraphic(*object);
    ASSERT_EQ(graphics().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(result(i).GetType(), AnnotationLine);
        // The lines are made as the float class although their type is AnnotationLine.
        EXPECT_NE(dynamic_cast<QVAnnotationFloat*>(&result(i)), nullptr);
    }
    // The point is cut to whole pixels, (10, 20), and each arm reaches 3 pixels: x from 7 to 13, y
    // from 17 to 23. This line falls from left to right, and the next one crosses it from the
    // upper right to the lower left.
    EXPECT_EQ(box(result(0)), (Box{700, 1700, 1300, 2300}));
    EXPECT_EQ(box(result(1)), (Box{1300, 1700, 700, 2300}));
}

TEST_F(PresentationStateImport, CircleGivesItsBoundingSquareFromEitherPerimeterPoint)
{
    // Both circles have the centre (100, 100) and radius 10; the perimeter point lies once below
    // the centre and once to the right. A radius taken from a single coordinate would give 0 in
    // one of the two cases.
    for (const std::vector<Float32>& data : {std::vector<Float32>{100, 100, 100, 110},
                                             std::vector<Float32>{100, 100, 110, 100}}) {
        // Both rounds write into the same frame, so the first result has to go before the size is
        // checked.
        graphics().clear();
        auto object = graphic(DVPST_circle, data);
        importGraphic(*object);
        ASSERT_EQ(graphics().size(), 1u);
        EXPECT_EQ(result(0).GetType(), AnnotationEllipse);
        // 100 - 10 = 90 and 100 + 10 = 110, in hundredths 9000 and 11000.
        EXPECT_EQ(box(result(0)), (Box{9000, 9000, 11000, 11000}));
        EXPECT_FALSE(result(0).GetFilled());
    }
}

TEST_F(PresentationStateImport, EllipseGivesTheBoxOfItsAxisEnds)
{
    // The ends of the long axis are (50, 100) and (150, 100), those of the short axis (100, 80)
    // and (100, 120). The box takes x from the first pair and y from the second.
    auto object = graphic(DVPST_ellipse, {50, 100, 150, 100, 100, 80, 100, 120}, DVPSA_pixels, true);
    importGraphic(*object);
    ASSERT_EQ(graphics().size(), 1u);
    EXPECT_EQ(result(0).GetType(), AnnotationEllipse);
    EXPECT_EQ(box(result(0)), (Box{5000, 8000, 15000, 12000}));
    EXPECT_TRUE(result(0).GetFilled());
}

TEST_F(PresentationStateImport, PolylineAndInterpolatedAreAreaOutlines)
{
    // The fractions are there to show that coordinates are cut, not rounded: 30.9 becomes 30 and
    // so 3000.
    const std::vector<Float32> data{10.5f, 20.5f, 30.9f, 20.1f, 30, 40};
    auto polyline = graphic(DVPST_polyline, data);
    auto interpolated = graphic(DVPST_interpolated, data, DVPSA_pixels, true);
    importGraphic(*polyline);
    importGraphic(*interpolated);
    // The second import is appended, so result(0) is the polyline and result(1) the interpolated
    // outline.
    ASSERT_EQ(graphics().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const QVAnnotationPointList& outline = result(i);
        EXPECT_EQ(outline.GetType(), AnnotationArea);
        ASSERT_EQ(outline.GetPointCount(), 3);
        EXPECT_EQ(outline.GetPoint(0)->imageX, 1000);
        EXPECT_EQ(outline.GetPoint(0)->imageY, 2000);
        EXPECT_EQ(outline.GetPoint(1)->imageX, 3000);
        EXPECT_EQ(outline.GetPoint(2)->imageY, 4000);
    }
    // Both shapes share one type, so these flags are what tells them apart afterwards.
    EXPECT_FALSE(result(0).GetInterpolated());
    EXPECT_FALSE(result(0).GetFilled());
    EXPECT_TRUE(result(1).GetInterpolated());
    EXPECT_TRUE(result(1).GetFilled());
}

// ---- what every result has ------------------------------------------------------

struct ImporterCase {
    const char* name;
    // Makes its own DCMTK object and calls one importer. Layer, series and visibility come in from
    // the test, so that it can check them in the result.
    std::function<void(TDataMan& store, const TQVString& layer, int32_t series, bool hidden)> run;
};

void PrintTo(const ImporterCase& c, std::ostream* os)
{
    *os << c.name;
}

// The fixture already derives from GoogleTest's Test class, so just the parameter interface is
// added. TestWithParam would bring in a second Test base.
class EveryImporter : public PresentationStateImport, public ::testing::WithParamInterface<ImporterCase> {};

TEST_P(EveryImporter, ResultsComeFromThePresentationStateInTheirLayer)
{
    for (const bool hidden : {false, true}) {
        graphics().clear();
        GetParam().run(store, "Läsionen", Slot, hidden);
        // An importer that produced nothing would let the loop below pass without a single check.
        // The point count is guarded for the same reason.
        ASSERT_FALSE(graphics().empty());
        for (const auto& annotation : graphics()) {
            EXPECT_TRUE(annotation->GetFromPresentationState());
            EXPECT_EQ(annotation->GetLayer(), "Läsionen");
            EXPECT_EQ(annotation->GetVisible(), !hidden);
            const auto& list = dynamic_cast<const QVAnnotationPointList&>(*annotation);
            ASSERT_GT(list.GetPointCount(), 0);
            for (int32_t i = 0; i < list.GetPointCount(); ++i) {
                // Imported points have no input position: x and y stay at -1, and the place is
                // held in imageX and imageY.
                EXPECT_EQ(list.GetPoint(i)->x, -1);
                EXPECT_EQ(list.GetPoint(i)->y, -1);
            }
        }
    }
}

// A new importer is covered by adding a row here. The function at the end turns the row's name
// into the test's suffix, so names must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Annotations, EveryImporter,
    ::testing::Values(
        ImporterCase{"Points",
                     [](TDataMan& store, const TQVString& layer, int32_t series, bool hidden) {
                         // Two points, which give four lines, so the common properties are checked
                         // on more than the first cross.
                         auto o = graphic(DVPST_point, {1, 2, 3, 4});
                         ImportPrPoints(&store, PrGraphicObjectOf(*o), "", series, 1, 0, layer, hidden);
                     }},
        ImporterCase{"Polyline",
                     [](TDataMan& store, const TQVString& layer, int32_t series, bool hidden) {
                         auto o = graphic(DVPST_polyline, {1, 2, 3, 4});
                         ImportPrPolyline(&store, PrGraphicObjectOf(*o), "", series, 1, 0, layer, hidden);
                     }},
        ImporterCase{"Interpolated",
                     [](TDataMan& store, const TQVString& layer, int32_t series, bool hidden) {
                         auto o = graphic(DVPST_interpolated, {1, 2, 3, 4});
                         ImportPrInterpolated(&store, PrGraphicObjectOf(*o), "", series, 1, 0, layer, hidden);
                     }},
        ImporterCase{"Circle",
                     [](TDataMan& store, const TQVString& layer, int32_t series, bool hidden) {
                         // Centre (10, 10) and a perimeter point 2 pixels to the right.
                         auto o = graphic(DVPST_circle, {10, 10, 12, 10});
                         ImportPrCircle(&store, PrGraphicObjectOf(*o), "", series, 1, 0, layer, hidden);
                     }},
        ImporterCase{"Ellipse",
                     [](TDataMan& store, const TQVString& layer, int32_t series, bool hidden) {
                         // Axis ends (1, 5) and (9, 5), then (5, 3) and (5, 7).
                         auto o = graphic(DVPST_ellipse, {1, 5, 9, 5, 5, 3, 5, 7});
                         ImportPrEllipse(&store, PrGraphicObjectOf(*o), "", series, 1, 0, layer, hidden);
                     }},
        ImporterCase{"Text",
                     [](TDataMan& store, const TQVString& layer, int32_t series, bool hidden) {
                         DVPSTextObject o;
                         o.setText("x");
                         // An anchor in pixels, so the text gets a point for the position check.
                         o.setAnchorPoint(5, 6, DVPSA_pixels, true);
                         ImportPrText(&store, PrTextObjectOf(o), "", series, 1, 0, layer, hidden);
                     }}),
    [](const ::testing::TestParamInfo<ImporterCase>& info) { return std::string(info.param.name); });

// ---- unreadable points ----------------------------------------------------------

TEST_F(PresentationStateImport, UnreadablePointIsSkipped)
{
    // Three points are declared and two are held. The outline keeps the readable ones in order
    // instead of being dropped as a whole or gaining a point at the origin.
    auto polyline = graphicWithMissingPoints("POLYLINE", 3, {10, 20, 30, 40});
    importGraphic(*polyline);
    ASSERT_EQ(graphics().size(), 1u);
    EXPECT_EQ(box(result(0)), (Box{1000, 2000, 3000, 4000}));

    graphics().clear();
    auto points = graphicWithMissingPoints("POINT", 3, {10, 20, 30, 40});
    importGraphic(*points);
    // Two readable points with two lines each; the third adds no cross.
    EXPECT_EQ(graphics().size(), 4u);

    // An outline without a readable point stays, without points.
    graphics().clear();
    auto empty = graphicWithMissingPoints("POLYLINE", 2, {});
    importGraphic(*empty);
    ASSERT_EQ(graphics().size(), 1u);
    EXPECT_EQ(result(0).GetPointCount(), 0);
    graphics().clear();
    // The same holds for the ellipse: with no axis end readable it has no points at all, not a box
    // around the origin.
    auto emptyEllipse = graphicWithMissingPoints("ELLIPSE", 4, {});
    importGraphic(*emptyEllipse);
    ASSERT_EQ(graphics().size(), 1u);
    EXPECT_EQ(result(0).GetPointCount(), 0);
}

TEST_F(PresentationStateImport, CircleWithOneReadablePointTakesTheOriginForTheOther)
{
    // Centre (100, 100), the perimeter point missing: radius 141.42.
    auto circle = graphicWithMissingPoints("CIRCLE", 2, {100, 100});
    importGraphic(*circle);
    ASSERT_EQ(graphics().size(), 1u);
    // The distance from (100, 100) to (0, 0) is 141.42. That gives 100 - 141.42 = -41.42 and 100 +
    // 141.42 = 241.42, which end as the whole pixels -41 and 241. The box may therefore reach
    // outside the image.
    EXPECT_EQ(box(result(0)), (Box{-4100, -4100, 24100, 24100}));
}

// ---- texts --------------------------------------------------------------------------

TEST_F(PresentationStateImport, TextFollowsItsCharacterSetIntoUtf8)
{
    struct Case {
        const char* characterSet;
        const char* bytes;
    };
    // The letter ä is two bytes in UTF-8 (ISO_IR 192) and the single byte E4 in Latin-1 (ISO_IR
    // 100), yet each row must end as the same UTF-8 text. The hex escapes stop before the s
    // because it is no hex digit.
    for (const Case& c : {Case{"ISO_IR 192", "L\xC3\xA4sion"}, Case{"ISO_IR 100", "L\xE4sion"},
                          Case{"", "L\xE4sion"}}) {
        SCOPED_TRACE(c.characterSet);
        graphics().clear();
        DVPSTextObject text;
        ASSERT_TRUE(text.setText(c.bytes).good());
        // The anchor is cut to whole pixels like the graphics: 30.5 and 40.9 become 30 and 40,
        // stored as 3000 and 4000.
        text.setAnchorPoint(30.5, 40.9, DVPSA_pixels, true);
        ImportPrText(&store, PrTextObjectOf(text), c.characterSet, Slot, 1, 0, "Befund", false);
        ASSERT_EQ(graphics().size(), 1u);
        // Throws std::bad_cast if the importer made another class, which ends the test at once.
        auto& annotation = dynamic_cast<QVAnnotationText&>(*graphics()[0]);
        EXPECT_EQ(annotation.GetType(), AnnotationText);
        EXPECT_EQ(annotation.GetText(), "Läsion");
        ASSERT_EQ(annotation.GetPointCount(), 1);
        EXPECT_EQ(annotation.GetPoint(0)->imageX, 3000);
        EXPECT_EQ(annotation.GetPoint(0)->imageY, 4000);
    }
}

TEST_F(PresentationStateImport, TextWithoutAnchorStandsAtItsBoxElseAtTheOrigin)
{
    DVPSTextObject boxed;
    boxed.setText("Kasten");
    // The first pair is the upper left corner, (10, 20), and that is the one the text takes as its
    // position.
    ASSERT_TRUE(boxed.setBoundingBox(10, 20, 50, 30, DVPSA_pixels, DVPSX_left).good());
    ImportPrText(&store, PrTextObjectOf(boxed), "", Slot, 1, 0, "", false);
    // Neither anchor nor box is set. The text is not dropped: it still gets a point, at (0, 0).
    DVPSTextObject bare;
    bare.setText("Nichts");
    ImportPrText(&store, PrTextObjectOf(bare), "", Slot, 1, 0, "", false);
    ASSERT_EQ(graphics().size(), 2u);
    EXPECT_EQ(result(0).GetPoint(0)->imageX, 1000);
    EXPECT_EQ(result(0).GetPoint(0)->imageY, 2000);
    EXPECT_EQ(result(1).GetPoint(0)->imageX, 0);
    EXPECT_EQ(result(1).GetPoint(0)->imageY, 0);
}

TEST_F(PresentationStateImport, LongTextIsCutTo254Characters)
{
    const std::string long_(300, 'a');
    DVPSTextObject text;
    ASSERT_TRUE(text.setText(long_.c_str()).good());
    ImportPrText(&store, PrTextObjectOf(text), "ISO_IR 192", Slot, 1, 0, "", false);
    ASSERT_EQ(graphics().size(), 1u);
    // The importer ends with the same limit of 254 characters that SetText keeps for a text set
    // directly.
    EXPECT_EQ(dynamic_cast<QVAnnotationText&>(*graphics()[0]).GetText(), std::string(254, 'a'));
}

// ---- units and corrected pixels --------------------------------------------------

TEST_F(PresentationStateImport, DisplayUnitsAreFractionsOfTheImage)
{
    // 0.5 of the width 512 is 256 and 0.25 of the height 256 is 64, the crossing in hundredths
    // below. With arms of 3 pixels the first line runs from (253, 61) to (259, 67).
    auto point = graphic(DVPST_point, {0.5f, 0.25f}, DVPSA_display);
    importGraphic(*point);
    ASSERT_EQ(graphics().size(), 2u);
    EXPECT_EQ(box(result(0)), (Box{25300, 6100, 25900, 6700}));   // crossing at (25600, 6400)

    graphics().clear();
    DVPSTextObject text;
    text.setText("x");
    // Different fractions that give the same number: 0.25 x 512 and 0.5 x 256 are both 128.
    // Swapping the sides would give 64 and 256 instead.
    text.setAnchorPoint(0.25, 0.5, DVPSA_display, true);
    ImportPrText(&store, PrTextObjectOf(text), "", Slot, 1, 0, "", false);
    EXPECT_EQ(result(0).GetPoint(0)->imageX, 12800);
    EXPECT_EQ(result(0).GetPoint(0)->imageY, 12800);
}

TEST_F(PresentationStateImport, RowsOfACorrectedImageAreSqueezedLikeItsPicture)
{
    // Rows lie half as far apart as columns, so a picture corrected for square pixels shows each
    // row at half its height.
    change(1).RowSpacing = 0.5f;
    change(1).ColumnSpacing = 1.0f;
    auto outline = graphic(DVPST_polyline, {30, 100});
    {
        // The block limits the life of both setting objects to this one import, so that the second
        // can run with the correction switched off.
        ScopedGlobal<bool> fix(FixAsymPixelSpacing, true);
        // The two spacings, 0.5 and 1.0, differ by far more than 0.01, so the image counts as
        // asymmetric.
        ScopedGlobal<double> tolerance(AsymPixelSpacing, 0.01);
        importGraphic(*outline);
    }
    {
        ScopedGlobal<bool> fix(FixAsymPixelSpacing, false);
        importGraphic(*outline);
    }
    ASSERT_EQ(graphics().size(), 2u);
    EXPECT_EQ(result(0).GetPoint(0)->imageX, 3000);
    // Row 100 x 0.5 / 1.0 = 50, stored as 5000. The column stays at 30, and without the correction
    // the row stays at 100.
    EXPECT_EQ(result(0).GetPoint(0)->imageY, 5000);
    EXPECT_EQ(result(1).GetPoint(0)->imageY, 10000);
}

TEST_F(PresentationStateImport, WithoutAnImageStoreNothingHappens)
{
    auto object = graphic(DVPST_polyline, {1, 2});
    // The importer must return before it looks up a frame. That the fixture's own list stays empty
    // shows that nothing was written elsewhere.
    ImportPrPolyline(nullptr, PrGraphicObjectOf(*object), "", Slot, 1, 0, "", false);
    EXPECT_TRUE(graphics().empty());
}

// ---- a presentation-state file ---------------------------------------------------

TEST_F(PresentationStateImport, ObjectsReadBackFromAFileGiveTheSameAnnotations)
{
    // Written with DCMTK: one layer with every graphic type and a text.
    const std::string path = environment.temp().path() + "/state.dcm";
    {
        // The writing objects live in their own block, so nothing but the file carries over to the
        // reading part below.
        DcmFileFormat file;
        DcmDataset* dataset = file.getDataset();
        dataset->putAndInsertString(DCM_SOPClassUID, UID_GrayscaleSoftcopyPresentationStateStorage);
        // Has to match the byte E4 in the text further down, which is ä in ISO_IR 100 and not
        // valid on its own in UTF-8.
        dataset->putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 100");
        DVPSGraphicAnnotation annotation;
        annotation.setAnnotationLayer("LAYER1");
        // release() hands the object to the annotation, which owns and deletes it from then on.
        // The order of these calls is the order in which the results are checked at the end.
        annotation.addGraphicObject(graphic(DVPST_point, {10.7f, 20.2f}).release());
        annotation.addGraphicObject(graphic(DVPST_circle, {100, 100, 100, 110}).release());
        annotation.addGraphicObject(graphic(DVPST_ellipse, {50, 100, 150, 100, 100, 80, 100, 120}).release());
        annotation.addGraphicObject(graphic(DVPST_polyline, {10, 20, 30, 40}, DVPSA_pixels, true).release());
        annotation.addGraphicObject(graphic(DVPST_interpolated, {10, 20, 30, 40}).release());
        auto text = std::make_unique<DVPSTextObject>();
        text->setText("L\xE4sion");
        // A box and no anchor, so after the import the text must stand at the box's upper left
        // corner, (10, 20).
        text->setBoundingBox(10, 20, 50, 30, DVPSA_pixels, DVPSX_left);
        annotation.addTextObject(text.release());
        auto item = std::make_unique<DcmItem>();
        ASSERT_TRUE(annotation.write(*item).good());
        auto sequence = std::make_unique<DcmSequenceOfItems>(DCM_GraphicAnnotationSequence);
        // The sequence owns the item after a successful insert, and the data set in turn owns the
        // sequence. Hence the release() calls from the inside out.
        ASSERT_TRUE(sequence->insert(item.release()).good());
        ASSERT_TRUE(dataset->insert(sequence.release()).good());
        ASSERT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good());
    }

    // The data set, the sequence and its items are all owned by this object, so it has to outlive
    // the pointers taken from it below.
    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile(path.c_str()).good());
    DcmDataset* dataset = file.getDataset();
    OFString characterSet;
    // The character set belongs to the data set and not to the text object, so it is read here and
    // handed to the text import separately.
    dataset->findAndGetOFString(DCM_SpecificCharacterSet, characterSet);
    DcmSequenceOfItems* sequence = nullptr;
    ASSERT_TRUE(dataset->findAndGetSequence(DCM_GraphicAnnotationSequence, sequence).good());
    // Checked with ASSERT because getItem(0) is dereferenced two lines on.
    ASSERT_EQ(sequence->card(), 1u);
    DVPSGraphicAnnotation annotation;
    ASSERT_TRUE(annotation.read(*sequence->getItem(0)).good());
    EXPECT_STREQ(annotation.getAnnotationLayer(), "LAYER1");
    // Five objects were written, but they give six annotations, as the point becomes two lines.
    // With the text that makes the seven expected below.
    ASSERT_EQ(annotation.getNumberOfGraphicObjects(), 5u);
    for (size_t i = 0; i < annotation.getNumberOfGraphicObjects(); ++i)
        importGraphic(*annotation.getGraphicObject(i));
    ASSERT_EQ(annotation.getNumberOfTextObjects(), 1u);
    ImportPrText(&store, PrTextObjectOf(*annotation.getTextObject(0)), characterSet.c_str(), Slot, 1, 0,
                 "Befund", false);

    ASSERT_EQ(graphics().size(), 7u);
    // Entries 0 and 1 are the lines of the point, so each later object stands one place further on
    // than it was written: circle 2, ellipse 3, polyline 4, interpolated 5, text 6.
    EXPECT_EQ(box(result(0)), (Box{700, 1700, 1300, 2300}));
    EXPECT_EQ(box(result(1)), (Box{1300, 1700, 700, 2300}));
    EXPECT_EQ(box(result(2)), (Box{9000, 9000, 11000, 11000}));
    EXPECT_EQ(box(result(3)), (Box{5000, 8000, 15000, 12000}));
    EXPECT_EQ(box(result(4)), (Box{1000, 2000, 3000, 4000}));
    // The polyline was written as filled and not interpolated, the next object the other way
    // round, so both flags are seen to survive the file.
    EXPECT_TRUE(result(4).GetFilled());
    EXPECT_FALSE(result(4).GetInterpolated());
    EXPECT_TRUE(result(5).GetInterpolated());
    // The text was imported last and therefore closes the list.
    auto& text = dynamic_cast<QVAnnotationText&>(result(6));
    EXPECT_EQ(text.GetText(), "Läsion");
    EXPECT_EQ(text.GetPoint(0)->imageX, 1000);
    EXPECT_EQ(text.GetPoint(0)->imageY, 2000);
}
