// The walk over an XML document.

#include "DataModelTestSupport.h"
#include "QVXMLDataset.h"

#include <gtest/gtest.h>

namespace {

using dmtest::parsed;

TEST(XmlIterator, FirstNextStaysOnTheRoot)
{
    auto ds = parsed("<r><a/><b/></r>");
    auto walk = ds->createIterator();
    EXPECT_TRUE(walk->isBegin());
    EXPECT_FALSE(walk->isEnd());
    EXPECT_EQ(walk->getName(), "r");
    // The first next only ends the begin state and does not move. This lets a loop that calls next
    // before its first look visit the root too.
    walk->next();
    EXPECT_EQ(walk->getName(), "r");
    EXPECT_FALSE(walk->isBegin());
    walk->next();
    EXPECT_EQ(walk->getName(), "a");
    walk->next();
    EXPECT_EQ(walk->getName(), "b");
    walk->next();
    EXPECT_TRUE(walk->isEnd());
    EXPECT_EQ(walk->getName(), "");
    EXPECT_EQ(walk->getElement(), nullptr);
    EXPECT_EQ(walk->getReserved(), 0);

    // From the end, previous returns to the last element visited, so the walk can be reversed
    // after it has run out.
    walk->previous();
    EXPECT_FALSE(walk->isEnd());
    EXPECT_EQ(walk->getName(), "b");
    walk->previous();
    EXPECT_EQ(walk->getName(), "a");
    walk->previous();
    EXPECT_EQ(walk->getName(), "r");
    // The last previous does not move either: it restores the begin state on the root, mirroring
    // the first next.
    walk->previous();
    EXPECT_TRUE(walk->isBegin());
    EXPECT_EQ(walk->getName(), "r");
}

TEST(XmlIterator, ElementAddressesReadBackThroughTheDataset)
{
    auto ds = parsed("<r><a><x>1</x><y/><x> 2 </x></a><a><x>3</x></a></r>");
    auto walk = ds->createIterator();
    std::vector<std::string> seen;
    for (walk->next(); !walk->isEnd(); walk->next()) {
        const auto element = walk->getElement();
        ASSERT_NE(element, nullptr);
        std::ostringstream where;
        for (const QVTagAddressElement& step : element->getTagAddress())
            where << "/" << step.getName() << "[" << step.getIndex() << "]";
        seen.push_back(where.str() + "=" + element->getString());
        // The address built by the walk must lead the dataset to the same element, indexes
        // included.
        EXPECT_EQ(ds->getElementValue(element->getTagAddress()), element->getString());
    }
    // The root has an empty address, hence the bare "=". Elements come parents first, and an index
    // counts only siblings of the same name: the second x is x[1] although y stands between them.
    EXPECT_EQ(seen, (std::vector<std::string>{"=", "/a[0]=", "/a[0]/x[0]=1", "/a[0]/y[0]=", "/a[0]/x[1]=2",
                                              "/a[1]=", "/a[1]/x[0]=3"}));
}

TEST(XmlIterator, DocumentTypeOrCommentBeforeTheRoot)
{
    auto ds = parsed("<!DOCTYPE r [<!ELEMENT r ANY>]><!-- note --><r><a/></r>");
    auto walk = ds->createIterator();
    // The walk begins at the root element, not at the document's first node, which here is the
    // DOCTYPE.
    EXPECT_EQ(walk->getName(), "r");
    walk->next();
    walk->next();
    EXPECT_EQ(walk->getName(), "a");
}

TEST(XmlIterator, WithoutDocumentTheWalkIsOver)
{
    QVXMLDataset none;
    auto walk = none.createIterator();
    EXPECT_TRUE(walk->isEnd());
    EXPECT_EQ(walk->getName(), "");
    // Moving in either direction without a document must do no harm and leave the walk without an
    // element.
    walk->next();
    walk->previous();
    EXPECT_EQ(walk->current(), nullptr);
}

TEST(XmlIterator, OutlivesItsDataset)
{
    auto ds = parsed("<r><a>1</a></r>");
    auto walk = ds->createIterator();
    // The dataset first takes another document and is then destroyed. The walk still reads the
    // first one, so it must keep that document alive itself.
    ds->memoryParse("<other/>", "");
    ds.reset();
    walk->next();
    walk->next();
    EXPECT_EQ(walk->getName(), "a");
    EXPECT_EQ(walk->getElement()->getString(), "1");
}

} // namespace
