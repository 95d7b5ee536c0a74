// A folder opened again is listed from its index (content.inv) instead of
// its files: the navigator's study rows it gives are the rows the files gave,
// study time and accession number included. An index without them (one of
// another installation or an older version) still lists its images.

#include "FolderImportTestSupport.h"

#include "ContentInv.h"
#include "ConvertedDicom.h"
#include "StudyItemViews.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using folderimport::CtSmall;
using folderimport::MrSmall;

class IndexedStudyRows : public folderimport::FolderImportWindow
{
protected:
    // Two studies of python3-pydicom's files: the CT given an accession
    // number by dcmodify, the MR as it comes (a time, no accession number).
    std::string writeFolder()
    {
        const std::string path = folder("study");
        EXPECT_TRUE(devodirtest::ModifiedCopy(CtSmall, path + "/CT1", {"(0008,0050)=DEMO-ACC-0001"}));
        EXPECT_TRUE(devodirtest::ModifiedCopy(MrSmall, path + "/MR1", {}));
        return path;
    }

    // Each study row of the downloads page as the navigator draws its first
    // line, under its patient's text.
    std::map<std::string, std::string> studyRows()
    {
        std::map<std::string, std::string> rows;
        for (TElTreeItem* item = window->ElTree4->Items().GetFirstNode(); item != nullptr; item = item->GetNext())
            if (item->Level() == 1)
                rows[form->GetPatientText(Record(item->Parent()))] += studytree::GetStudyDateLine(Record(item));
        return rows;
    }

    // Every item's texts, as the tree draws them (patient, study and series
    // rows, the series' description among them).
    std::vector<std::string> itemTexts()
    {
        std::vector<std::string> texts;
        for (TElTreeItem* item = window->ElTree4->Items().GetFirstNode(); item != nullptr; item = item->GetNext()) {
            std::string text = item->Text();
            while (!text.empty() && text.back() == ' ')
                text.pop_back();
            if (const TItemData* record = Record(item))
                text += " | " + record->GetSeriesDescription() + " | " + record->GetModality();
            texts.push_back(text);
        }
        return texts;
    }

    // The index as one that holds only the counted rows.
    static void dropValuesAfterRows(const std::string& index)
    {
        const std::string text = devodirtest::readFile(index);
        const size_t header = text.find(std::string("\r\n") + ContentInvStudyHeader);
        ASSERT_NE(header, std::string::npos) << text;
        fs::remove(index);
        devodirtest::writeFile(index, text.substr(0, header));
    }
};

TEST_F(IndexedStudyRows, AFolderOpenedAgainShowsTheStudyRowsItsFilesGave)
{
    const std::string path = writeFolder();
    EXPECT_EQ(importAnew(path), "");
    ASSERT_TRUE(fs::exists(path + "/content.inv"));
    const std::map<std::string, std::string> scanned = studyRows();
    const std::map<std::string, std::string> expected = {
        {"CompressedSamples CT1", " 19.01.2004 07:27:30  (Acc: DEMO-ACC-0001)"},
        {"CompressedSamples MR1", " 26.08.2004 18:50:59"}};
    ASSERT_EQ(scanned, expected);
    const std::vector<std::string> scannedTexts = itemTexts();

    form->DebugMemo.clear();
    EXPECT_EQ(importAnew(path), "");
    EXPECT_EQ(form->DebugMemo.back(), "Verzeichnis mit content.inv");
    EXPECT_EQ(studyRows(), scanned);
    // The values the files do not hold (a birth date, a series description)
    // stay empty: the index writes them as "0".
    EXPECT_EQ(itemTexts(), scannedTexts);
}

TEST_F(IndexedStudyRows, AnIndexWithoutTheStudyValuesListsItsImagesWithoutThem)
{
    const std::string path = writeFolder();
    EXPECT_EQ(importAnew(path), "");
    dropValuesAfterRows(path + "/content.inv");

    form->DebugMemo.clear();
    EXPECT_EQ(importAnew(path), "");
    EXPECT_EQ(form->DebugMemo.back(), "Verzeichnis mit content.inv");
    EXPECT_EQ(Count(*window->ElTree4, 2), 2u);
    EXPECT_EQ(studyRows(), (std::map<std::string, std::string>{{"CompressedSamples CT1", " 19.01.2004 "},
                                                               {"CompressedSamples MR1", " 26.08.2004 "}}));
}

} // namespace
