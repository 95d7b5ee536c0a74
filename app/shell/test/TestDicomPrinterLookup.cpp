/*
 * Checks that a printer entry of the form "DP: " plus a name finds the definition holding exactly
 * that name, and that other spellings give null. The fixture builds definitions in its own list
 * and compares the returned pointers, so identity is tested, not equal content. The last test goes
 * through the process-wide list instead.
 */
#include "DicomPrinterLookup.h"

#include "QVDataDictionary.h"
#include "QVDicomDataElement.h"
#include "QVDicomDataset.h"
#include "TestSettingsSupport.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

class DicomPrinterLookup : public testing::Test
{
protected:
    void SetUp() override
    {
        // Static, so the dictionary is loaded once per process although SetUp runs before each
        // test.
        static std::once_flag once;
        std::call_once(once, [] {
            QVLoadDataDictionary((devodirtest::dataFolder() / "program" / "private.dic").string());
        });
    }

    // A definition with the name, or without a name element for "".
    IQVDataset* Add(const TQVString& name)
    {
        auto dataset = std::make_unique<QVDicomDataset>();
        if (!name.empty()) {
            const QVDicomDataElement element(QVTagAddress(0x9913, 0x1002, 0), name);
            dataset->insertElement(&element);
        }
        list.push_back(std::move(dataset));
        // The list owns the dataset; the pointer stays valid when later additions make the vector
        // grow.
        return list.back().get();
    }

    std::vector<std::unique_ptr<IQVDataset>> list;
};

TEST_F(DicomPrinterLookup, FindsTheFirstDefinitionOfTheName)
{
    Add("Film A");
    IQVDataset* first = Add("Film B");
    // A duplicate behind the first: a search from the back would return this one and fail.
    Add("Film B");
    EXPECT_EQ(FindDicomPrinter(list, "DP: Film B"), first);
    EXPECT_EQ(FindDicomPrinter(list, "DP: Film A"), list[0].get());
}

class DicomPrinterLookupMisses : public DicomPrinterLookup, public testing::WithParamInterface<const char*>
{
};

TEST_P(DicomPrinterLookupMisses, FindsNothing)
{
    // For the entry "DP: ", whose name part is empty: a definition without a name must not match
    // it.
    Add("");
    Add("Film B");
    EXPECT_EQ(FindDicomPrinter(list, GetParam()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Entries, DicomPrinterLookupMisses,
                         testing::Values("DP: film b", "DP: FILM B", "Film B", "DP:Film B", "DP:  Film B",
                                         "DP: Film B ", "HP LaserJet", "DP: ", ""));

TEST_F(DicomPrinterLookup, AnEmptyListFindsNothing)
{
    EXPECT_EQ(FindDicomPrinter(list, "DP: Film B"), nullptr);
    EXPECT_EQ(FindDicomPrinter(list, ""), nullptr);
}

TEST_F(DicomPrinterLookup, TheProcessWideListIsSearched)
{
    DicomPrinterList.clear();
    auto dataset = std::make_unique<QVDicomDataset>();
    const QVDicomDataElement element(QVTagAddress(0x9913, 0x1002, 0), "Kamera 1");
    dataset->insertElement(&element);
    // Taken before the move, which leaves dataset null.
    IQVDataset* expected = dataset.get();
    DicomPrinterList.push_back(std::move(dataset));
    EXPECT_EQ(FindDicomPrinter("DP: Kamera 1"), expected);
    EXPECT_EQ(FindDicomPrinter("DP: kamera 1"), nullptr);
    DicomPrinterList.clear();
}

} // namespace
