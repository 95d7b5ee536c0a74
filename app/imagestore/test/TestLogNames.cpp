// The log names a series as the user knows it: by its number and
// description, not by the store's slot.

#include "BQVAnnotation.h"
#include "ImageStoreRecords.h"
#include "LogNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LogNames, ASeriesIsNamedByItsNumberAndDescription)
{
    struct Case {
        int32_t Number;
        const char* Description;
        std::string Name;
    };
    // Number 0 counts as no number and an empty description drops the quotes, so slot 7, passed
    // for every row, shows up only when both are missing.
    const Case cases[] = {
        {4, "Lunge 1.0", "series 4 \"Lunge 1.0\""},
        {4, "", "series 4"},
        {0, "Topogramm", "series \"Topogramm\""},
        {0, "", "series slot 7"},
    };
    for (const Case& c : cases) {
        SerieBilder record;
        record.SeriesNumber = c.Number;
        record.SeriesDescription = c.Description;
        EXPECT_EQ(SeriesLogName(&record, 7), c.Name);
    }
    // A null record must not be dereferenced; it gets the same slot name as a blank one.
    EXPECT_EQ(SeriesLogName(nullptr, 7), "series slot 7");
}

TEST(LogNames, AnAnnotationIsNamedByItsKind)
{
    // STREQ compares the characters; EXPECT_EQ would compare pointers.
    EXPECT_STREQ(AnnotationLogName(AnnotationArrow), "arrow");
    EXPECT_STREQ(AnnotationLogName(AnnotationArea), "area");
    EXPECT_STREQ(AnnotationLogName(AnnotationMprCutLine), "MPR control");
    // Type 3 is the Pan tool's number and has no annotation name, so the general word is expected.
    EXPECT_STREQ(AnnotationLogName(3), "annotation");
}

} // namespace
