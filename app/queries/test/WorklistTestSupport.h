#pragma once
// What the worklist and test-image tests share: the series query fixture
// with a navigation window whose patient tree the queries fill, the
// worklists of the server seeded with SQL, accession numbers on the
// generated studies and the opening of tree items recorded (or thrown from).

#include "SeriesQueryTestSupport.h"

#include "DevodirTestSupport.h"
#include "LayoutMetrics.h"
#include "QVLanguage.h"
#include "SettingsGlobals.h"
#include "StartupGlobals.h"
#include "StudyTreeGlobals.h"
#include "TElPageControl.h"
#include "TNavigationForm.h"
#include "TPanel.h"
#include "TfrmMessage.h"
#include "TzComboBox.h"
#include "TzGauge.h"
#include "WorklistQueries.h"

#include <dcmtk/dcmdata/dctk.h>

#include <QApplication>

#include <stdexcept>

namespace worklisttest {

using seriesquery::Keys;

// One opening of a tree item: the item's caption, its patient name, the
// viewer and the flag.
struct Opened
{
    TElTreeItem* item;
    TFORM_MAIN* viewer;
    bool flag;
};

// The journal prints the separator byte 0xA6 raw or as UTF-8: raw here.
inline std::string RawBars(std::string text)
{
    for (size_t at = text.find("\xC2\xA6"); at != std::string::npos; at = text.find("\xC2\xA6", at))
        text.erase(at, 1);
    return text;
}

class WorklistServer : public seriesquery::SeriesQueryServer
{
protected:
    WorklistServer()
        : savedStudyLevel(WPListStudyLevel), savedListTab(ShowListTab), savedProgress(ShowListProgress),
          savedAdd(AddToTreeMode), savedAdded(AddedQueryCount), savedOpening(ItemOpening),
          savedReports(QueryTextReports), savedMetrics{NaviRowHeight, NaviSeriesRowHeight, DefaultFontSize,
                                                       TreeSmallFontSizeDiff, TreeBigFontSizeDiff, FontQuality},
          savedFont(GlobalFontName)
    {
        // The row metrics and fonts of the navigator's tests, so the rows
        // draw as the program draws them.
        NaviRowHeight = 68;
        NaviSeriesRowHeight = 41;
        DefaultFontSize = 14;
        TreeSmallFontSizeDiff = -2;
        TreeBigFontSizeDiff = 0;
        FontQuality = 3;
        GlobalFontName = "Liberation Sans";
        savedTexts = std::move(TextTable);
        TextTable = std::make_unique<QVLanguage>(
            "Deutsch", (devodirtest::dataFolder() / "program" / "qvlanguage.dat").string());
        WPListStudyLevel = true;
        ShowListTab = true;
        ShowListProgress = true;
        AddToTreeMode = false;
        AddedQueryCount = 0;
        ItemOpening = false;
        QueryTextReports = true;
        window = std::make_unique<TNavigationForm>(nullptr);
        NavigationForm = window.get();
        form->NavigatorTreeCall = [this] { return window->ElTree1; };
        form->ListLoadCall = [this](TElTreeItem* item, TFORM_MAIN* viewer, bool flag) {
            opened.push_back({item, viewer, flag});
            openingHeld.push_back(ItemOpening);
            if (!loadThrows.empty())
                throw QVException(loadThrows, __FILE__, __LINE__);
        };
    }
    ~WorklistServer() override
    {
        window->ElTree1->Items().Clear();
        window->ElTree2->Items().Clear();
        window.reset();
        TextTable = std::move(savedTexts);
        WPListStudyLevel = savedStudyLevel;
        ShowListTab = savedListTab;
        ShowListProgress = savedProgress;
        AddToTreeMode = savedAdd;
        AddedQueryCount = savedAdded;
        ItemOpening = savedOpening;
        QueryTextReports = savedReports;
        NaviRowHeight = savedMetrics[0];
        NaviSeriesRowHeight = savedMetrics[1];
        DefaultFontSize = savedMetrics[2];
        TreeSmallFontSizeDiff = savedMetrics[3];
        TreeBigFontSizeDiff = savedMetrics[4];
        FontQuality = savedMetrics[5];
        GlobalFontName = savedFont;
    }

    // The root of the series tests, the generated studies with accession
    // numbers ("A-" + the study's last UID part), and the server started.
    void startServer()
    {
        fillRoot(zaz);
        for (const char* name : {"a.dcm", "b.dcm"}) {
            const auto path = zaz.root() / "muster" / name;
            DcmFileFormat file;
            ASSERT_TRUE(file.loadFile(path.c_str()).good());
            OFString uid;
            file.getDataset()->findAndGetOFString(DCM_StudyInstanceUID, uid);
            const std::string text(uid.c_str());
            file.getDataset()->putAndInsertString(DCM_AccessionNumber, ("A-" + text.substr(text.rfind('.') + 1)).c_str());
            ASSERT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good());
        }
        connect(zaz);
    }
    void sql(const std::string& statement) { ASSERT_EQ(zaz.execute(statement), "") << statement; }
    // A worklist with entries naming the studies (0: an entry without one).
    void seedList(int id, const std::string& name, const std::vector<std::string>& studies)
    {
        sql("INSERT INTO ZazWorklist (ID, Name) VALUES (" + std::to_string(id) + ", '" + name + "')");
        for (const std::string& study : studies)
            sql("INSERT INTO ZazWorklistEntry (List, Study) VALUES (" + std::to_string(id) + ", " +
                (study == "0" ? std::string("NULL") : study) + ")");
    }
    // The combo's entries.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < window->zcWPList->count(); ++i)
            texts.push_back(window->zcWPList->itemText(i).toStdString());
        return texts;
    }
    // The list rows as "patient|modality|date|description".
    std::vector<std::string> listRows() const
    {
        std::vector<std::string> rows;
        for (TElTreeItem* item = window->ElTree2->Items().GetFirstNode(); item != nullptr;
             item = item->GetNextSibling()) {
            const auto* data = static_cast<TItemData*>(item->Data);
            rows.push_back(data->GetPatientText() + "|" + data->GetModality() + "|" + data->GetStudyDate() + "|" +
                           data->GetStudyDescription());
        }
        return rows;
    }
    TElTreeItem* listRow(size_t index) const
    {
        TElTreeItem* item = window->ElTree2->Items().GetFirstNode();
        for (size_t i = 0; i < index && item != nullptr; ++i)
            item = item->GetNextSibling();
        return item;
    }
    // The list row of the study number; null when none.
    TElTreeItem* rowOfStudy(const std::string& number) const
    {
        for (TElTreeItem* item = window->ElTree2->Items().GetFirstNode(); item != nullptr;
             item = item->GetNextSibling())
            if (rowvalues::Text(static_cast<TItemData*>(item->Data)->GetDataset(), 0x9913, 0x1032) == number)
                return item;
        return nullptr;
    }
    // Chooses the combo entry as the user does.
    void choose(const std::string& entry)
    {
        const int index = window->zcWPList->IndexOf(entry);
        ASSERT_GE(index, 0) << entry;
        window->zcWPList->SetItemIndex(index);
        form->zcWPListChange();
    }
    // The patient names of the patient tree's top level.
    std::vector<std::string> patients() const
    {
        std::vector<std::string> names;
        for (TElTreeItem* item = window->ElTree1->Items().GetFirstNode(); item != nullptr;
             item = item->GetNextSibling())
            names.push_back(rowvalues::Text(static_cast<TItemData*>(item->Data)->GetDataset(), 0x0010, 0x0010));
        return names;
    }
    // The values of one key in the journaled requests that hold it.
    static std::vector<std::string> sent(const std::vector<Keys>& requests, const std::string& key)
    {
        std::vector<std::string> values;
        for (const Keys& request : requests)
            if (const auto it = request.find(key); it != request.end())
                values.push_back(it->second);
        return values;
    }

    // The accession number of a tree item's row.
    static std::string accessionOf(TElTreeItem* item)
    {
        return rowvalues::Text(static_cast<TItemData*>(item->Data)->GetDataset(), 0x0008, 0x0050);
    }
    // The server message windows shown.
    static std::vector<TfrmMessage*> messageWindows()
    {
        std::vector<TfrmMessage*> found;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* shown = dynamic_cast<TfrmMessage*>(widget); shown != nullptr && shown->isVisible())
                found.push_back(shown);
        return found;
    }

    std::unique_ptr<TNavigationForm> window;
    std::vector<Opened> opened;
    std::vector<bool> openingHeld;
    std::string loadThrows;

private:
    std::unique_ptr<QVLanguage> savedTexts;
    bool savedStudyLevel;
    bool savedListTab;
    bool savedProgress;
    bool savedAdd;
    int32_t savedAdded;
    bool savedOpening;
    bool savedReports;
    std::array<int32_t, 6> savedMetrics;
    TQVString savedFont;
};

} // namespace worklisttest
