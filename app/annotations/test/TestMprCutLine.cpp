// The end points of the MPR cut line and of lines parallel to it.

#include "QVAnnotationPointList.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

struct CutCase {
    float angle;
    int32_t centreX;   // hundredths
    int32_t centreY;
    float offset;
    int32_t x0, y0, x1, y1;
};

void PrintTo(const CutCase& c, std::ostream* os)
{
    *os << "angle " << c.angle << " centre (" << c.centreX << ", " << c.centreY << ") offset " << c.offset;
}

class CutLineOn512 : public ::testing::TestWithParam<CutCase> {};

} // namespace

TEST_P(CutLineOn512, EndsAreClippedToTheImageLeftEndFirst)
{
    const CutCase& c = GetParam();
    QVMPRAnno control(AnnotationMprCutLine, 512, 512);
    control.GetCenter()->imageX = c.centreX;
    control.GetCenter()->imageY = c.centreY;
    control.SetValue0(c.angle);
    const std::unique_ptr<QVAnnotationPoint> left = control.GetCutLinePoint(0, c.offset);
    const std::unique_ptr<QVAnnotationPoint> right = control.GetCutLinePoint(1, c.offset);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(left->imageX, c.x0);
    EXPECT_EQ(left->imageY, c.y0);
    EXPECT_EQ(right->imageX, c.x1);
    EXPECT_EQ(right->imageY, c.y1);
    EXPECT_EQ(left->x, 0);
    EXPECT_EQ(left->y, 0);
    // The centre is not touched by the parallel line.
    EXPECT_EQ(control.GetCenter()->imageX, c.centreX);
    EXPECT_EQ(control.GetCenter()->imageY, c.centreY);
}

INSTANTIATE_TEST_SUITE_P(
    Annotations, CutLineOn512,
    ::testing::Values(
        // Horizontal, vertical and the diagonal through the middle.
        CutCase{90.0f, 25600, 25600, 0.0f, 0, 25600, 51100, 25600},
        CutCase{0.0f, 25600, 25600, 0.0f, 25600, 0, 25600, 51100},
        CutCase{180.0f, 25600, 25600, 0.0f, 25600, 0, 25600, 51100},
        CutCase{45.0f, 25600, 25600, 0.0f, 100, 51100, 51100, 100},
        // Upper left to lower right.
        CutCase{135.0f, 25600, 25600, 0.0f, 0, 0, 51100, 51100},
        // A parallel line 10 pixels below the horizontal one.
        CutCase{90.0f, 25600, 25600, 10.0f, 0, 26600, 51100, 26600},
        // A vertical line offset to the right.
        CutCase{0.0f, 25600, 25600, 10.0f, 26600, 0, 26600, 51100},
        // A line that passes left of the image: both ends at (0, g).
        CutCase{45.0f, -30000, 10000, 0.0f, 0, -20000, 0, -20000}));

TEST(CutLine, OnlyEndsZeroAndOneGiveNewPoints)
{
    QVMPRAnno control(AnnotationMprCutLine, 512, 512);
    control.GetCenter()->imageX = 25600;
    control.GetCenter()->imageY = 25600;
    control.SetValue0(90.0f);
    EXPECT_EQ(control.GetCutLinePoint(2, 0.0f), nullptr);
    EXPECT_EQ(control.GetCutLinePoint(-1, 0.0f), nullptr);
    // Callers count ends until the first null.
    int32_t ends = 0;
    while (control.GetCutLinePoint(ends, 0.0f) != nullptr)
        ++ends;
    EXPECT_EQ(ends, 2);

    const std::unique_ptr<QVAnnotationPoint> first = control.GetCutLinePoint(0, 0.0f);
    const std::unique_ptr<QVAnnotationPoint> second = control.GetCutLinePoint(0, 0.0f);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(first.get(), control.GetCenter());
    EXPECT_EQ(first->imageX, second->imageX);
    EXPECT_EQ(first->imageY, second->imageY);
}

TEST(CutLine, AnyOtherAngleTakesTheGeneralRule)
{
    // Nearly vertical: the line leaves through the top and bottom edges a
    // little right and left of the centre.
    QVMPRAnno control(AnnotationMprCutLine, 512, 512);
    control.GetCenter()->imageX = 25600;
    control.GetCenter()->imageY = 25600;
    control.SetValue0(1.0f);
    const std::unique_ptr<QVAnnotationPoint> left = control.GetCutLinePoint(0, 0.0f);
    const std::unique_ptr<QVAnnotationPoint> right = control.GetCutLinePoint(1, 0.0f);
    EXPECT_EQ(left->imageY, 51100);
    EXPECT_EQ(right->imageY, 0);
    EXPECT_LT(left->imageX, 25600);
    EXPECT_GT(right->imageX, 25600);
    EXPECT_NEAR(right->imageX - 25600, 447, 2);   // 256 x tan(1 degree) pixels
}
