// The bytes of a Catalogue.xml as the XML reader gets them: texts and
// attribute values cut at their bound as they come, a series' file list
// whole, markup and character references never cut, whatever the chunks.

#include "CatalogueTextBound.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

constexpr size_t Bound = 4;

struct BoundCase
{
    const char* name;
    std::string in;
    std::string out;
    size_t cut;
    size_t longest;
};

std::ostream& operator<<(std::ostream& os, const BoundCase& c)
{
    return os << c.name;
}

class CatalogueTextBounds : public ::testing::TestWithParam<BoundCase>
{
};

TEST_P(CatalogueTextBounds, CutTextsAsTheyComeInChunksOfAnySize)
{
    const BoundCase& c = GetParam();
    for (const size_t chunk : {size_t{1}, size_t{3}, c.in.size()}) {
        SCOPED_TRACE("chunks of " + std::to_string(chunk));
        CatalogueTextBound bound(Bound);
        std::string out;
        // Each chunk's bytes on their own, as the reader takes them.
        for (size_t at = 0; at < c.in.size(); at += chunk) {
            std::string passed;
            bound.Pass(std::string_view(c.in).substr(at, chunk), passed);
            out += passed;
        }
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(bound.Cut(), c.cut);
        EXPECT_EQ(bound.Longest(), c.longest);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CatalogueTextBounds,
    ::testing::Values(
        BoundCase{"short_texts_pass", "<P><N>Abc</N></P>", "<P><N>Abc</N></P>", 0, 0},
        BoundCase{"long_text_cut", "<P><N>Abcdefgh</N><I>1</I></P>", "<P><N>Abcd</N><I>1</I></P>", 1, 8},
        BoundCase{"file_list_whole", "<Files>IM1;IM2;IM3</Files><N>Abcdefg</N>",
                  "<Files>IM1;IM2;IM3</Files><N>Abcd</N>", 1, 7},
        BoundCase{"empty_file_list_element", "<Files/>Abcdefg<N/>", "<Files/>Abcd<N/>", 1, 7},
        BoundCase{"attribute_value_cut", "<P N=\"Abcdefg\" I='1'>x</P>", "<P N=\"Abcd\" I='1'>x</P>", 1, 7},
        BoundCase{"quoted_markup_kept", "<P N=\"a>b\">xy</P>", "<P N=\"a>b\">xy</P>", 0, 0},
        BoundCase{"reference_kept_whole", "<N>Abc&amp;defg</N>", "<N>Abc&amp;</N>", 1, 12},
                // A comment ends a text (as it ends a field's first text).
        BoundCase{"comment_content_left_out", "<N>Ab<!-- a > b -- c --->cdefg</N>", "<N>Ab<!---->cdef</N>", 1, 5},
        BoundCase{"cdata_counts_as_text", "<N>Ab<![CDATA[c]d]]x]]>efg</N>", "<N>Ab<![CDATA[c]]]></N>", 1, 11},
        BoundCase{"instruction_kept", "<?pi a?><N>Abcdefg</N>", "<?pi a?><N>Abcd</N>", 1, 7}),
    [](const ::testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.name); });

} // namespace
