// The series thumbnail from an index of the scan list answers as the search
// over the whole list does, row for row: the same series, the same middle
// row, the same fallback.

#include "FolderImportTestSupport.h"

#include "SeriesThumbnailIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using folderimport::Keep;

// The rule as the import states it: the rows of the list (in list order)
// matching the row in caption and in columns 0, 1, 2, 5, 6, 13; the one at
// count / 2; its column 14, else the Thumb folder's picture beside its file.
std::string ReferenceThumbnail(TNEWDATAFORM& form, const TListItem& row, const TListView& list)
{
    if (!FindBestThumb)
        return "";
    std::vector<const TListItem*> collected;
    for (int32_t i = 0; i < list.Items().Count() && !StopFlag; ++i) {
        const TListItem* other = list.Items().Item(i);
        bool same = other->Caption == row.Caption;
        for (size_t column : {0, 1, 2, 5, 6, 13})
            same = same && other->SubItem(column) == row.SubItem(column);
        if (same)
            collected.push_back(other);
    }
    if (collected.empty())
        return "";
    const TListItem* middle = collected[collected.size() / 2];
    return !ScanValue(*middle, ScanColumn::Thumbnail).empty()
               ? ScanValue(*middle, ScanColumn::Thumbnail)
               : form.DefaultThumbnailPath(ScanValue(*middle, ScanColumn::File));
}

// A row: caption, then column values by number; the rest empty.
struct RowSpec
{
    std::string caption;
    std::vector<std::pair<size_t, std::string>> columns;
};

struct IndexCase
{
    const char* name;
    std::vector<RowSpec> rows;
    // A row looked up that is not in the list.
    RowSpec stranger;
};

void PrintTo(const IndexCase& c, std::ostream* out)
{
    *out << c.name;
}

// Column 4 (the file) and 14 (the thumbnail) of row n.
std::vector<std::pair<size_t, std::string>> Files(int n, bool thumbnail = true)
{
    std::vector<std::pair<size_t, std::string>> c{{4, "/d/IM" + std::to_string(n)}};
    if (thumbnail)
        c.emplace_back(14, "/t/" + std::to_string(n) + ".bmp");
    return c;
}

std::vector<std::pair<size_t, std::string>> Join(std::vector<std::pair<size_t, std::string>> a,
                                                  const std::vector<std::pair<size_t, std::string>>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<std::pair<size_t, std::string>> SeriesA{{0, "ID1"}, {1, "01.02.2019§1.2"}, {2, "3"},
                                                          {5, "19500101"}, {6, "CT"}, {13, "1.2.3"}};
const std::vector<std::pair<size_t, std::string>> SeriesB{{0, "ID1"}, {1, "01.02.2019§1.2"}, {2, "4"},
                                                          {5, "19500101"}, {6, "CT"}, {13, "1.2.4"}};

// The series key with one key column (or the caption, -1) changed.
RowSpec Changed(int column, int n)
{
    RowSpec row{"Doe^John", Join(SeriesA, Files(n))};
    if (column < 0)
        row.caption = "doe^john";
    else
        for (auto& [c, v] : row.columns)
            if (c == static_cast<size_t>(column))
                v += "x";
    return row;
}

std::vector<IndexCase> Cases()
{
    std::vector<IndexCase> cases;
    {
        IndexCase c{"FiveRowsOfOneSeries", {}, {"Doe^John", SeriesB}};
        for (int n = 1; n <= 5; ++n)
            c.rows.push_back({"Doe^John", Join(SeriesA, Files(n))});
        cases.push_back(c);
    }
    {
        IndexCase c{"TwoSeriesInterleaved", {}, {"Roe^Jane", SeriesA}};
        for (int n = 1; n <= 7; ++n)
            c.rows.push_back({"Doe^John", Join(n % 2 ? SeriesA : SeriesB, Files(n))});
        cases.push_back(c);
    }
    {
        IndexCase c{"EachKeyColumnAndTheCaptionSplit", {}, {"Doe^John", {}}};
        int n = 0;
        c.rows.push_back({"Doe^John", Join(SeriesA, Files(++n))});
        for (int column : {-1, 0, 1, 2, 5, 6, 13})
            c.rows.push_back(Changed(column, ++n));
        c.rows.push_back({"Doe^John", Join(SeriesA, Files(++n))});
        cases.push_back(c);
    }
    {
        IndexCase c{"OtherColumnsDoNotSplit", {}, {"", {}}};
        for (size_t column : {3, 7, 8, 9, 10, 11, 12, 15, 16, 17, 18})
            c.rows.push_back({"Doe^John", Join(Join(SeriesA, Files(static_cast<int>(column))), {{column, "v"}})});
        cases.push_back(c);
    }
    {
        IndexCase c{"MiddleRowWithoutThumbnail", {}, {"", {}}};
        for (int n = 1; n <= 4; ++n)
            c.rows.push_back({"Doe^John", Join(SeriesA, Files(n, n != 3))});
        cases.push_back(c);
    }
    {
        // Texts that run together the same way stay apart.
        IndexCase c{"TextsThatJoinAlike", {}, {"ab", {{0, "c"}}}};
        c.rows.push_back({"ab", Join({{0, "c"}}, Files(1))});
        c.rows.push_back({"a", Join({{0, "bc"}}, Files(2))});
        c.rows.push_back({"a", Join({{0, "b"}, {1, "c"}}, Files(3))});
        c.rows.push_back({"ab", Join({{0, "c"}}, Files(4, false))});
        c.rows.push_back({"1:a", Join({{0, "b"}}, Files(5))});
        c.rows.push_back({"1", Join({{0, "a:b"}}, Files(6))});
        cases.push_back(c);
    }
    {
        // A row without the later columns is one with them empty.
        IndexCase c{"MissingColumnsAreEmpty", {}, {"Doe^John", {{13, ""}}}};
        c.rows.push_back({"Doe^John", {{4, "/d/IM1"}}});
        c.rows.push_back({"Doe^John", {{4, "/d/IM2"}, {13, ""}, {18, ""}}});
        c.rows.push_back({"Doe^John", {{4, "IM3"}, {14, ""}}});
        cases.push_back(c);
    }
    cases.push_back(IndexCase{"EmptyList", {}, {"Doe^John", SeriesA}});
    return cases;
}

class ThumbnailIndexForms : public importtest::ScanForms
{
protected:
    static void Fill(TListItem& item, const RowSpec& spec)
    {
        item.Caption = spec.caption;
        for (const auto& [column, value] : spec.columns)
            item.SetSubItem(column, value);
    }

    // Every row of the list and the stranger, by both answers and the rule.
    void ExpectSameAnswers(TListView& list, TListItem& stranger)
    {
        const SeriesThumbnailIndex index(list);
        ASSERT_TRUE(index.Describes(list));
        std::vector<TListItem*> rows{&stranger};
        for (int32_t i = 0; i < list.Items().Count(); ++i)
            rows.push_back(list.Items().Item(i));
        for (TListItem* row : rows) {
            SCOPED_TRACE(row == &stranger ? std::string("the stranger")
                                          : "row " + ScanValue(*row, ScanColumn::File));
            const std::string expected = ReferenceThumbnail(*form, *row, list);
            EXPECT_EQ(form->FindBestThumbnail(row, &list), expected);
            EXPECT_EQ(form->FindBestThumbnail(row, index), expected);
        }
    }

    Keep<bool> thumb{FindBestThumb, true};
};

class ThumbnailIndex : public ThumbnailIndexForms, public ::testing::WithParamInterface<IndexCase>
{
};

TEST_P(ThumbnailIndex, AnswersAsTheSearchOverTheList)
{
    TListView list;
    for (const RowSpec& spec : GetParam().rows)
        Fill(*list.Items().Add(), spec);
    TListItem stranger;
    Fill(stranger, GetParam().stranger);

    ExpectSameAnswers(list, stranger);
    // Switched off, and with a stop asked for, both answer nothing.
    FindBestThumb = false;
    ExpectSameAnswers(list, stranger);
    FindBestThumb = true;
    StopFlag = true;
    ExpectSameAnswers(list, stranger);
    StopFlag = false;
}

INSTANTIATE_TEST_SUITE_P(Lists, ThumbnailIndex, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ThumbnailIndexForms, AnIndexDescribesOnlyItsListWithItsRows)
{
    TListView list;
    TListView other;
    list.Items().Add()->Caption = "A";
    list.Items().Add()->Caption = "B";
    const SeriesThumbnailIndex index(list);
    EXPECT_TRUE(index.Describes(list));
    EXPECT_FALSE(index.Describes(other));
    EXPECT_FALSE(SeriesThumbnailIndex().Describes(other));

    list.Items().Add()->Caption = "C";
    EXPECT_FALSE(index.Describes(list)) << "a row added";
    const SeriesThumbnailIndex three(list);
    EXPECT_TRUE(three.Describes(list));
}

} // namespace
