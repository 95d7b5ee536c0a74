// The annotation classes: defaults, points, texts, copying, and ownership.

#include "QVAnnotationPointList.h"

#include <gtest/gtest.h>

// AddressSanitizer's allocator counts the bytes it hands out; elsewhere glibc's
// heap does.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DEVODIR_ANNOTATION_SANITIZER_HEAP 1
#endif
#endif
#if !defined(DEVODIR_ANNOTATION_SANITIZER_HEAP) && defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with __SANITIZE_ADDRESS__, whereas clang answers through
// __has_feature. If neither branch defines the macro, the #if below reads it as 0 and the glibc
// counter is used.
#define DEVODIR_ANNOTATION_SANITIZER_HEAP 1
#endif
#if DEVODIR_ANNOTATION_SANITIZER_HEAP
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

// One row for each annotation class under test, with the factory that builds it and what the tests
// may expect of it. The three flags predict which dynamic_casts succeed, and they build on each
// other: the Mpr row is also a float and a text, the Float row also a text. The parameterised
// tests read the row through GetParam(), build a fresh object and go down the casts, so a new
// class needs a new row here and no new test.
struct ClassCase {
    const char* name;
    // A factory instead of a finished object, so that no test sees what another one changed. It
    // returns the base pointer, which means that each test also destroys its object through the
    // base.
    std::function<std::unique_ptr<BQVAnnotation>()> make;
    // The constant handed to the constructor in make, which GetType must give back.
    int32_t type;
    // True for each class that casts to QVAnnotationText, not just for the plain text: the Float
    // and Mpr rows set it as well.
    bool isText;
    bool isFloat;
    bool isMpr;
};

// The table is built on the first call and lives until the program ends, so the reference stays
// valid.
const std::vector<ClassCase>& classCases()
{
    static const std::vector<ClassCase> cases = {
        {"PointList", [] { return std::make_unique<QVAnnotationPointList>(AnnotationLine); }, AnnotationLine, false,
         false, false},
        {"Text", [] { return std::make_unique<QVAnnotationText>(AnnotationText); }, AnnotationText, true, false, false},
        {"Float", [] { return std::make_unique<QVAnnotationFloat>(AnnotationDistance); }, AnnotationDistance, true,
         true, false},
        {"Mpr", [] { return std::make_unique<QVMPRAnno>(AnnotationMprCutLine, 320, 240); }, AnnotationMprCutLine,
         true, true, true},
    };
    return cases;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ClassCase. Without it a failure would show the raw bytes of the struct.
void PrintTo(const ClassCase& c, std::ostream* os)
{
    *os << c.name;
}

// Becomes the suffix of the test name, as in NewAnnotationHasTheDefaults/PointList. GoogleTest
// wants these suffixes unique and made of letters, digits and underscores, which binds the names
// in the table.
std::string className(const ::testing::TestParamInfo<ClassCase>& info)
{
    return info.param.name;
}

class EveryClass : public ::testing::TestWithParam<ClassCase> {};

} // namespace

TEST_P(EveryClass, NewAnnotationHasTheDefaults)
{
    const ClassCase& c = GetParam();
    const std::unique_ptr<BQVAnnotation> annotation = c.make();
    EXPECT_EQ(annotation->GetType(), c.type);
    EXPECT_EQ(annotation->GetScale(), 1.0f);
    EXPECT_FALSE(annotation->HasOwnColor());
    EXPECT_EQ(annotation->GetColor(), 0xFFFFFFu);
    EXPECT_EQ(annotation->GetFillColor(), 0xFFFFFFu);
    EXPECT_FALSE(annotation->GetWidePen());
    EXPECT_FALSE(annotation->GetNoCentreMark());
    EXPECT_FALSE(annotation->GetFilled());
    EXPECT_FALSE(annotation->GetInterpolated());
    EXPECT_TRUE(annotation->GetVisible());
    EXPECT_FALSE(annotation->GetFromPresentationState());
    EXPECT_TRUE(annotation->GetLayer().empty());

    auto* list = dynamic_cast<QVAnnotationPointList*>(annotation.get());
    // The row for the point list has no flag because each class in the table must pass this cast.
    // ASSERT stops here, since the next lines go through the pointer.
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetDrawStep(), 0);
    EXPECT_EQ(list->GetPointCount(), 0);
    // An index into an empty list gives null and does not throw.
    EXPECT_EQ(list->GetPoint(0), nullptr);

    auto* text = dynamic_cast<QVAnnotationText*>(annotation.get());
    // Checks both directions: a text class must pass the cast and the plain point list must fail
    // it.
    ASSERT_EQ(text != nullptr, c.isText);
    if (text != nullptr) {
        EXPECT_EQ(text->GetText(), "");
    }
    auto* values = dynamic_cast<QVAnnotationFloat*>(annotation.get());
    ASSERT_EQ(values != nullptr, c.isFloat);
    if (values != nullptr) {
        EXPECT_EQ(values->GetValue0(), 0.0f);
        EXPECT_EQ(values->GetValue1(), 0.0f);
        EXPECT_EQ(values->GetValue2(), 0.0f);
        EXPECT_EQ(values->GetValue3(), 0.0f);
    }
    auto* control = dynamic_cast<QVMPRAnno*>(annotation.get());
    ASSERT_EQ(control != nullptr, c.isMpr);
    if (control != nullptr) {
        // The centre is there from construction on and does not count as a point of the list:
        // GetPointCount was 0 above for this class too.
        ASSERT_NE(control->GetCenter(), nullptr);
        EXPECT_EQ(control->GetCenter()->x, 0);
        EXPECT_EQ(control->GetCenter()->y, 0);
        EXPECT_EQ(control->GetImageWidth(), 320);
        EXPECT_EQ(control->GetImageHeight(), 240);
    }
}

TEST_P(EveryClass, PointsInOrderAndNullPastTheEnd)
{
    const std::unique_ptr<BQVAnnotation> annotation = GetParam().make();
    auto& list = dynamic_cast<QVAnnotationPointList&>(*annotation);
    for (int32_t i = 0; i < 3; ++i)
        list.AddPoint(std::make_unique<QVAnnotationPoint>(i * 10, i * 20));
    // A null point is refused: nothing is appended, the call answers null, and the count below is
    // still 3.
    EXPECT_EQ(list.AddPoint(nullptr), nullptr);
    ASSERT_EQ(list.GetPointCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        ASSERT_NE(list.GetPoint(i), nullptr);
        EXPECT_EQ(list.GetPoint(i)->x, i * 10);
        EXPECT_EQ(list.GetPoint(i)->y, i * 20);
    }
    EXPECT_EQ(list.GetPoint(3), nullptr);
    // A negative index is answered like one past the end.
    EXPECT_EQ(list.GetPoint(-1), nullptr);
}

TEST_P(EveryClass, SetColorGivesTheAnnotationItsOwnColour)
{
    const std::unique_ptr<BQVAnnotation> annotation = GetParam().make();
    auto& list = dynamic_cast<QVAnnotationPointList&>(*annotation);
    // The fill colour comes first on purpose: setting it must leave HasOwnColor false, which could
    // not be seen once SetColor has run.
    list.SetFillColor(0x123456);
    EXPECT_FALSE(annotation->HasOwnColor());
    list.SetColor(0x0000FF);
    EXPECT_TRUE(annotation->HasOwnColor());
    EXPECT_EQ(annotation->GetColor(), 0x0000FFu);
    EXPECT_EQ(annotation->GetFillColor(), 0x123456u);
}

// Every field Clone copies set away from its default, points included.
void fillIn(BQVAnnotation& annotation, bool ownColour)
{
    // The cast to a reference throws std::bad_cast if an annotation were no point list, so a wrong
    // class fails loudly here.
    auto& list = dynamic_cast<QVAnnotationPointList&>(annotation);
    // Without an own colour the default stays in place, which lets the clone test see the flag
    // copied in both states.
    if (ownColour)
        list.SetColor(0x00FF00);
    list.SetFillColor(0x112233);
    list.SetWidePen(true);
    list.SetNoCentreMark(true);
    list.SetFilled(true);
    list.SetInterpolated(true);
    list.SetVisible(false);
    list.SetFromPresentationState(true);
    list.SetLayer("Befund");
    list.SetDrawStep(1);
    // Set away from 1.0 so that a clone which took the scale over would be noticed.
    list.SetScale(3.0f);
    // The list takes the point over and returns a plain pointer to it, through which the other
    // four fields are filled.
    QVAnnotationPoint* first = list.AddPoint(std::make_unique<QVAnnotationPoint>(5, 6));
    first->screenX = 7;
    first->screenY = 8;
    first->imageX = 900;
    first->imageY = 1000;
    list.AddPoint(std::make_unique<QVAnnotationPoint>(-1, -1));
    // The casts follow the class hierarchy, so a float or MPR annotation receives the text as well
    // as its four values.
    if (auto* text = dynamic_cast<QVAnnotationText*>(&annotation))
        text->SetText("Läsion");
    if (auto* values = dynamic_cast<QVAnnotationFloat*>(&annotation)) {
        values->SetValue0(1.5f);
        values->SetValue1(2.5f);
        values->SetValue2(3.5f);
        values->SetValue3(4.5f);
    }
}

TEST_P(EveryClass, CloneCopiesFieldsAndPointsButNotTheScale)
{
    const ClassCase& c = GetParam();
    for (const bool ownColour : {false, true}) {
        SCOPED_TRACE(ownColour ? "own colour" : "default colour");
        const std::unique_ptr<BQVAnnotation> source = c.make();
        fillIn(*source, ownColour);
        std::unique_ptr<BQVAnnotation> copy = source->Clone();
        // An MPR annotation cannot be cloned and answers null. The loop goes on instead of
        // returning, so that the second colour state is tried too.
        if (c.isMpr) {
            EXPECT_EQ(copy, nullptr);
            continue;
        }
        ASSERT_NE(copy, nullptr);
        // Compares the run-time classes. A Clone inherited without an override would turn a float
        // into a plain text and fail here.
        EXPECT_EQ(typeid(*copy), typeid(*source));
        EXPECT_EQ(copy->GetType(), c.type);
        EXPECT_EQ(copy->GetScale(), 1.0f);
        EXPECT_EQ(copy->HasOwnColor(), ownColour);
        EXPECT_EQ(copy->GetColor(), ownColour ? 0x00FF00u : 0xFFFFFFu);
        EXPECT_EQ(copy->GetFillColor(), 0x112233u);
        EXPECT_TRUE(copy->GetWidePen());
        EXPECT_TRUE(copy->GetNoCentreMark());
        EXPECT_TRUE(copy->GetFilled());
        EXPECT_TRUE(copy->GetInterpolated());
        EXPECT_FALSE(copy->GetVisible());
        EXPECT_TRUE(copy->GetFromPresentationState());
        EXPECT_EQ(copy->GetLayer(), "Befund");

        auto& list = dynamic_cast<QVAnnotationPointList&>(*copy);
        const auto& original = dynamic_cast<QVAnnotationPointList&>(*source);
        EXPECT_EQ(list.GetDrawStep(), 1);
        ASSERT_EQ(list.GetPointCount(), 2);
        const QVAnnotationPoint* p = list.GetPoint(0);
        EXPECT_EQ(p->x, 5);
        EXPECT_EQ(p->y, 6);
        EXPECT_EQ(p->screenX, 7);
        EXPECT_EQ(p->screenY, 8);
        EXPECT_EQ(p->imageX, 900);
        EXPECT_EQ(p->imageY, 1000);
        EXPECT_EQ(list.GetPoint(1)->x, -1);
        EXPECT_NE(list.GetPoint(0), original.GetPoint(0));

        // The copy's points are its own.
        list.GetPoint(0)->x += 50;
        list.GetPoint(0)->imageY = 1;
        // The copy now has x = 55 and imageY = 1; the source must still show 5 and 1000.
        EXPECT_EQ(original.GetPoint(0)->x, 5);
        EXPECT_EQ(original.GetPoint(0)->imageY, 1000);

        if (c.isText) {
            EXPECT_EQ(dynamic_cast<QVAnnotationText&>(*copy).GetText(), "Läsion");
        }
        if (c.isFloat) {
            const auto& values = dynamic_cast<QVAnnotationFloat&>(*copy);
            EXPECT_EQ(values.GetValue0(), 1.5f);
            EXPECT_EQ(values.GetValue1(), 2.5f);
            EXPECT_EQ(values.GetValue2(), 3.5f);
            EXPECT_EQ(values.GetValue3(), 4.5f);
        }
    }
}

// The bytes the heap has handed out and not yet taken back.
size_t allocatedBytes()
{
#if DEVODIR_ANNOTATION_SANITIZER_HEAP
    return __sanitizer_get_current_allocated_bytes();
#else
    // uordblks is the total of bytes in allocated blocks. mallinfo2 reports it as size_t, where
    // the older mallinfo has int fields that can wrap.
    return ::mallinfo2().uordblks;
#endif
}

// Without a virtual destructor, deleting through BQVAnnotation would be undefined behaviour, so
// this stops the build before the test below could run.
static_assert(std::has_virtual_destructor_v<BQVAnnotation>);

// Deleting through the base frees the points and the centre: the heap holds
// as many bytes afterwards as before (and the sanitizer run reports no leak).
TEST_P(EveryClass, DeletingThroughTheBaseFreesEverything)
{
    // Returns the number of annotations made: 6 for the classes that clone, 3 for the MPR class,
    // hence the "at least 3" below. The size is read before the vector and its annotations are
    // destroyed, and all of that is over when the caller goes on.
    const auto makeAndDelete = [&] {
        std::vector<std::unique_ptr<BQVAnnotation>> list;
        for (int32_t i = 0; i < 3; ++i) {
            list.push_back(GetParam().make());
            fillIn(*list.back(), i % 2 == 0);
            if (std::unique_ptr<BQVAnnotation> copy = list.back()->Clone())
                list.push_back(std::move(copy));
        }
        return list.size();
    };
    makeAndDelete(); // caches the run time fills once (type information, locale)
    // The heap is the process's: a thread of the test program (the log's
    // writer) may allocate meanwhile. A leak shows in every round; such an
    // allocation only in the round it falls into.
    std::vector<std::pair<size_t, size_t>> rounds;
    for (int32_t round = 0; round < 3; ++round) {
        const size_t before = allocatedBytes();
        EXPECT_GE(makeAndDelete(), 3u);
        // Both readings are taken before emplace_back may enlarge the vector, and the next round
        // takes its first reading after that. The bookkeeping therefore does not disturb the
        // comparison.
        rounds.emplace_back(before, allocatedBytes());
        if (rounds.back().first == rounds.back().second)
            return;
    }
    // Reached when no round was balanced. Each round is reported, so a constant difference can be
    // told from a varying one.
    for (const auto& [before, after] : rounds)
        ADD_FAILURE() << "heap before " << before << " bytes, after " << after;
}

INSTANTIATE_TEST_SUITE_P(Annotations, EveryClass, ::testing::ValuesIn(classCases()), className);

// ---- points ----------------------------------------------------------------------

TEST(AnnotationPoint, NewPointHasOnlyItsInputPosition)
{
    const QVAnnotationPoint point(12, -1);
    EXPECT_EQ(point.x, 12);
    EXPECT_EQ(point.y, -1);
    EXPECT_EQ(point.screenX, 0);
    EXPECT_EQ(point.screenY, 0);
    EXPECT_EQ(point.imageX, 0);
    EXPECT_EQ(point.imageY, 0);
}

TEST(AnnotationPoint, CopyTakesAllSixValues)
{
    QVAnnotationPoint point(1, 2);
    point.screenX = 3;
    point.screenY = 4;
    point.imageX = 5;
    point.imageY = 6;
    const std::unique_ptr<QVAnnotationPoint> copy = QVAnnotationPoint::Copy(&point);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), &point);
    // Six different values, so that a swapped or forgotten field changes the vector.
    EXPECT_EQ(std::vector<int32_t>({copy->x, copy->y, copy->screenX, copy->screenY, copy->imageX, copy->imageY}),
              std::vector<int32_t>({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(QVAnnotationPoint::Copy(nullptr), nullptr);
}

TEST(AnnotationPoint, ImagePositionInHundredthsSaturated)
{
    QVAnnotationPoint point(-1, -1);
    // Whole pixels come in and hundredths are stored: 13 becomes 1300, -7 becomes -700. The input
    // position x stays as it was.
    QVAnnotationPoint::SetImagePosition(&point, 13, -7);
    EXPECT_EQ(point.imageX, 1300);
    EXPECT_EQ(point.imageY, -700);
    EXPECT_EQ(point.x, -1);
    // Times 100 this is 3,000,000,000 in size, beyond the int32_t limits of about 2,147,483,647,
    // so each value must stop at its limit and not wrap round.
    QVAnnotationPoint::SetImagePosition(&point, 30000000, -30000000);
    EXPECT_EQ(point.imageX, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(point.imageY, std::numeric_limits<int32_t>::min());
    // A null point must be accepted; the check is that the call returns.
    QVAnnotationPoint::SetImagePosition(nullptr, 1, 1);
}

// ---- text ---------------------------------------------------------------------------

TEST(AnnotationText, LongTextKeepsItsFirst254Characters)
{
    // 300 characters, every fifth an umlaut of two bytes.
    std::string text;
    std::string expected;
    for (int32_t i = 0; i < 300; ++i) {
        // The umlauts stand at 3, 8, 13 and so on up to 253, so the last character kept is itself
        // one of two bytes. The 254 characters take 305 bytes, and a limit counted in bytes would
        // give a different text.
        const std::string character = i % 5 == 3 ? "ä" : std::string(1, static_cast<char>('a' + i % 26));
        text += character;
        if (i < 254)
            expected += character;
    }
    QVAnnotationText annotation(AnnotationText);
    annotation.SetText(text);
    EXPECT_EQ(annotation.GetText(), expected);

    // A shorter text must leave nothing of the long one behind.
    annotation.SetText("Kurz");
    EXPECT_EQ(annotation.GetText(), "Kurz");
    // Exactly 254 characters is the longest text that passes uncut.
    annotation.SetText(expected);
    EXPECT_EQ(annotation.GetText(), expected);
    annotation.SetText("");
    EXPECT_EQ(annotation.GetText(), "");
}
