// The eight orientation states: their values, the quarter-turn test and the
// pictures they give, checked against reference operations on the painted
// picture (flip mirrors left to right, reverse top to bottom, 9000 turns
// clockwise).

#include "RenderTestSupport.h"
#include "StoredOrientation.h"
#include "StoredOrientationImages.h"

#include <array>
#include <string>

using namespace rendertest;

namespace {

using Op = OrientationOperation;

QImage reference(const QImage& picture, const std::vector<Op>& ops)
{
    QImage result = picture;
    for (Op op : ops) {
        switch (op) {
        case Op::Flip:
            result = mirrorLeftRight(result);
            break;
        case Op::Reverse:
            result = mirrorTopBottom(result);
            break;
        case Op::TurnPlus90:
            result = turnClockwise(result);
            break;
        case Op::TurnMinus90:
            result = turnClockwise(turnClockwise(turnClockwise(result)));
            break;
        }
    }
    return result;
}

struct StateCase {
    std::string name;
    std::vector<Op> buttons;            // the operations that lead to the state
    std::array<int16_t, 8> values;      // o1 .. o8 afterwards
    OrientationState state;
    bool quarter;
};

std::ostream& operator<<(std::ostream& out, const StateCase& c) { return out << c.name; }

const StateCase kStates[] = {
    {"File", {}, {1, 2, 3, 4, 5, 6, 7, 8}, OrientationState::FileOrientation, false},
    {"Plus90", {Op::TurnPlus90}, {7, 8, 1, 2, 3, 4, 5, 6}, OrientationState::Turn9000, true},
    {"Plus180", {Op::TurnPlus90, Op::TurnPlus90}, {5, 6, 7, 8, 1, 2, 3, 4}, OrientationState::FlipReverse, false},
    {"Minus90", {Op::TurnMinus90}, {3, 4, 5, 6, 7, 8, 1, 2}, OrientationState::Turn27000, true},
    {"Reverse", {Op::Reverse}, {7, 6, 5, 4, 3, 2, 1, 8}, OrientationState::Reverse, false},
    {"Flip", {Op::Flip}, {3, 2, 1, 8, 7, 6, 5, 4}, OrientationState::Flip, false},
    {"Plus90ThenReverse", {Op::TurnPlus90, Op::Reverse}, {5, 4, 3, 2, 1, 8, 7, 6}, OrientationState::FlipTurn9000,
     true},
    {"Plus90ThenFlip", {Op::TurnPlus90, Op::Flip}, {1, 8, 7, 6, 5, 4, 3, 2}, OrientationState::FlipTurn27000, true},
};

class OrientationStates : public StoreFixture, public ::testing::WithParamInterface<StateCase>
{};

} // namespace

TEST(OrientationOperations, KernelDirectionsOnANonSquareBitmap)
{
    // Marker at displayed (1, 0) of a 6 x 4 picture.
    auto marked = [] {
        BITMAPHANDLE bitmap;
        L_InitBitmap(&bitmap, sizeof(BITMAPHANDLE), 6, 4, 8);
        L_AllocateBitmap(&bitmap, 1);
        bitmap.Data[size_t(3) * 6 + 1] = 200;
        return bitmap;
    };
    BITMAPHANDLE flipped = marked();
    ApplyOrientationOperation(&flipped, Op::Flip);
    EXPECT_EQ(200, displayed(flipped, 4, 0));   // left to right
    BITMAPHANDLE reversed = marked();
    ApplyOrientationOperation(&reversed, Op::Reverse);
    EXPECT_EQ(200, displayed(reversed, 1, 3));   // top to bottom
    BITMAPHANDLE turned = marked();
    ApplyOrientationOperation(&turned, Op::TurnPlus90);
    ASSERT_EQ(4, turned.Width);
    ASSERT_EQ(6, turned.Height);
    EXPECT_EQ(200, displayed(turned, 3, 1));   // clockwise: (x, y) -> (H - 1 - y, x)
}

TEST_P(OrientationStates, ValuesStateAndPicture)
{
    const StateCase& c = GetParam();
    loadSeries(2, 1, 1, 6, 4);
    DataChange* change = store.HasDataChange(2, 1);
    for (Op op : c.buttons)
        PermuteOrientation(change->Orientation, op);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(c.values[size_t(i)], change->Orientation[i + 1]) << "o" << i + 1;
    EXPECT_EQ(0, change->Orientation[0]);
    EXPECT_EQ(c.state, OrientationStateOf(change->Orientation));
    EXPECT_EQ(c.quarter, IsQuarterTurned(store, 2, 1));

    // A bitmap in file orientation turned by the stored values shows what
    // the buttons' operations show.
    BITMAPHANDLE* bitmap = store.GetLeadBitmap(2, 1, 0);
    const QImage before = painted(*bitmap);
    ApplyStoredOrientation(store, 2, 1, 0);
    EXPECT_EQ(c.quarter ? 4 : 6, bitmap->Width);
    EXPECT_EQ(c.quarter ? 6 : 4, bitmap->Height);
    EXPECT_EQ(reference(before, c.buttons), painted(*bitmap));

    // The same picture as the buttons give bitmap by bitmap.
    BITMAPHANDLE stepwise;
    fillPattern(stepwise, 6, 4);
    for (Op op : c.buttons)
        ApplyOrientationOperation(&stepwise, op);
    EXPECT_EQ(painted(stepwise), painted(*bitmap));

    // And back.
    UndoOrientationState(bitmap, c.state);
    EXPECT_EQ(before, painted(*bitmap));
}

INSTANTIATE_TEST_SUITE_P(EightStates, OrientationStates, ::testing::ValuesIn(kStates),
                         [](const ::testing::TestParamInfo<StateCase>& info) { return info.param.name; });

TEST(OrientationValuesTest, EveryButtonSequenceKeepsAPermutationWithOneStateTestHolding)
{
    // All sequences of up to four operations: the values stay a permutation
    // and the state read off them gives the picture of the sequence.
    const Op ops[] = {Op::Flip, Op::Reverse, Op::TurnPlus90, Op::TurnMinus90};
    for (int length = 1; length <= 4; ++length) {
        int total = 1;
        for (int k = 0; k < length; ++k)
            total *= 4;
        for (int code = 0; code < total; ++code) {
            OrientationValues values = {0, 1, 2, 3, 4, 5, 6, 7, 8};
            BITMAPHANDLE stepwise;
            fillPattern(stepwise, 5, 3);
            std::vector<Op> sequence;
            for (int k = 0, c = code; k < length; ++k, c /= 4) {
                sequence.push_back(ops[c % 4]);
                PermuteOrientation(values, ops[c % 4]);
                ApplyOrientationOperation(&stepwise, ops[c % 4]);
            }
            std::vector<bool> seen(9, false);
            for (int i = 1; i <= 8; ++i)
                seen[size_t(values[i])] = true;
            for (int i = 1; i <= 8; ++i)
                ASSERT_TRUE(seen[size_t(i)]);
            BITMAPHANDLE replayed;
            fillPattern(replayed, 5, 3);
            ApplyOrientationState(&replayed, OrientationStateOf(values));
            ASSERT_EQ(painted(stepwise), painted(replayed)) << "sequence code " << code << " length " << length;
        }
    }
}

TEST_F(StoreFixture, OrientationOperationsIgnoreImagesAndFramesThatAreNotThere)
{
    loadSeries(2, 1, 1, 6, 4);
    PermuteOrientation(store.HasDataChange(2, 1)->Orientation, Op::TurnPlus90);
    const size_t entries = store.EntryCount();
    ApplyStoredOrientation(store, 2, 1, 1); // frame beyond FrameCount
    ApplyStoredOrientation(store, 2, 2, 0); // image not loaded
    ApplyStoredOrientation(store, 4, 1, 0); // series not loaded
    EXPECT_FALSE(IsQuarterTurned(store, 2, 0));
    EXPECT_FALSE(IsQuarterTurned(store, 2, 4999));
    EXPECT_EQ(entries, store.EntryCount());
    EXPECT_EQ(6, store.GetLeadBitmap(2, 1, 0)->Width);
    // A frame whose bitmap is not built yet stays empty.
    store.HasDataChange(2, 1)->FrameCount = 2;
    ApplyStoredOrientation(store, 2, 1, 1);
    EXPECT_FALSE(store.GetLeadBitmap(2, 1, 1)->IsAllocated());
}
