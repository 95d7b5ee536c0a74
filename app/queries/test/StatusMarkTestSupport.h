#pragma once
// What the study status mark tests share: the query tests' controller form
// and image server over the generated patient "Muster^Hans" (its CT study
// 2.25.502 in the navigator tree), the keyword form shown with the
// program's texts, a viewer showing a series of that study from a test
// image store, the waits, cursor, move loop and message boxes recorded, and
// the SQL statements the server received.

#include "../../templates/test/SettingsServerSupport.h"

#include "ControllerGlobals.h"
#include "ImageStoreRecords.h"
#include "QVLanguage.h"
#include "QVTextHelpers.h"
#include "StartupGlobals.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "TNavigationForm.h"
#include "TStatusInfoFrm.h"
#include "ViewerControllerCalls.h"

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QLabel>
#include <QWidget>

namespace statustest {

constexpr const char* CtStudyUid = "2.25.502";
constexpr int32_t ShownSlot = 4;

class StatusServer : public settingsquery::SettingsServer
{
protected:
    StatusServer()
        : savedForm(StatusInfoFrm), savedNavigator(NavigationForm), savedTexts(std::move(TextTable)), savedGrid(ViewportGrid), savedDataMan(DataMan)
    {
        TextTable = std::make_unique<QVLanguage>(
            "Deutsch", (devodirtest::dataFolder() / "program" / "qvlanguage.dat").string());
        keywords = std::make_unique<TStatusInfoFrm>(nullptr);
        StatusInfoFrm = keywords.get();
        QObject::connect(keywords->DeleteBox, &QCheckBox::clicked, [this] { ++boxClicks; });
        form->StatusCalls.Wait = [this](int32_t ms) { calls.push_back("wait " + std::to_string(ms)); };
        form->StatusCalls.SetBusyCursor = [this](bool busy) { calls.push_back(busy ? "busy" : "default"); };
        form->StatusCalls.RunMoveLoop = [this](QWidget*, QPoint) { calls.push_back("move loop"); };
        form->StatusCalls.SetDropShadowAndAlpha = [this](HWND, int32_t alpha) {
            calls.push_back("alpha " + std::to_string(alpha));
        };
        Application->MessageBoxHook = [this](const TQVString& text, const TQVString& caption, uint32_t) {
            messages.push_back(caption + ": " + text);
            return IDOK;
        };
        WorkstationName = "WS1";
        // The series rows go into the navigation window's patient tree,
        // where the viewers' tree items are looked up.
        navigator = std::make_unique<TNavigationForm>(nullptr);
        NavigationForm = navigator.get();
        form->NavigatorTreeCall = [this] { return navigator->ElTree1; };
        for (auto& row : ViewportGrid)
            row.fill(nullptr);
        DataMan = form->Context.Store = &store;
        frame.resize(800, 600);
    }
    ~StatusServer() override
    {
        Application->MessageBoxHook = nullptr;
        navigator->ElTree1->Items().Clear();
        NavigationForm = savedNavigator;
        form->NavigatorTreeCall = [this] { return &tree; };
        ViewportGrid = savedGrid;
        store.UnloadSeries(ShownSlot);
        DataMan = form->Context.Store = savedDataMan;
        keywords.reset();
        StatusInfoFrm = savedForm;
        TextTable = std::move(savedTexts);
    }

    // The server with Muster^Hans in the navigator tree and three keywords
    // of category 2 ("Studie" set on the CT study by WS1, which is also
    // protected); the CT study's database id.
    std::string startStudies()
    {
        connectDefault();
        queryIODSeriesfromDcmPatientID(std::stoi(patientNumber("Muster^Hans")));
        const std::string id = studyNumber(CtStudyUid);
        sql("INSERT INTO StatusTypes VALUES (4, 'Lehrfall', 2), (5, 'Studie', 2), (7, 'Befundet', 2), (8, 'Anderes', 1)");
        sql("INSERT INTO StudystatusInfo VALUES (" + id + ", 2, 5, 'WS1')");
        sql("UPDATE DcmStudy SET PreventDelete = '1' WHERE ID = " + id);
        TElTree& patients = *navigator->ElTree1;
        for (int32_t i = 0; i < patients.Items().Count(); ++i) {
            auto* data = static_cast<TItemData*>(patients.Items().Item(i)->Data);
            if (data == nullptr || rowvalues::Text(data->GetDataset(), 0x0020, 0x000D) != CtStudyUid)
                continue;
            if (data->IsStudy())
                studyItem = patients.Items().Item(i);
            if (data->IsSeries() && ctSeries == nullptr)
                ctSeries = data;
        }
        return id;
    }
    // A visible viewer of monitor 0 showing the CT series (loaded in a slot
    // whose image 1 carries the study UID).
    TFORM_MAIN* showCtSeries()
    {
        frame.show();
        auto* viewer = new TFORM_MAIN(&frame, NewViewerContext(), 0, 0, 100, 100, 1, 1);
        viewer->SeriesSlot = ShownSlot;
        store.AllocSeries(ShownSlot, 1);
        store.GetSerieBilder(ShownSlot)->ItemData = ctSeries;
        store.GetDataChange(ShownSlot, 1)->StudyInstanceUID = CtStudyUid;
        viewer->show();
        ViewportGrid[0][0] = viewer;
        return viewer;
    }
    // "text|gesetzt|ticked" per keyword item.
    std::vector<std::string> items() const
    {
        std::vector<std::string> found;
        for (int32_t i = 0; i < keywords->ElTree1->Items().RootCount(); ++i) {
            TElTreeItem* item = keywords->ElTree1->Items().RootItem(i);
            found.push_back(item->Text() + "|" + item->ColumnText(0) + "|" + (item->Checked() ? "x" : "-"));
        }
        return found;
    }
    TElTreeItem* keyword(const std::string& name) const { return keywords->FindKeyword(AnsiLowerCase(name)); }
    // How many keyword list queries the server received.
    size_t keywordQueries() const
    {
        size_t count = 0;
        for (const seriesquery::Keys& request : requests(zaz))
            count += request.count("9913,1062");
        return count;
    }
    // The statements after the ones seen so far, once `marker` (a
    // statement queued after them on the same connection) arrived; the
    // marker not included.
    std::vector<std::string> statementsUntil(const std::string& marker)
    {
        std::vector<std::string> sent;
        EXPECT_TRUE(iodlive::eventually([&] {
            sent = statements();
            return !sent.empty() && sent.back() == marker;
        })) << marker;
        std::vector<std::string> fresh(sent.begin() + static_cast<std::ptrdiff_t>(seenStatements), sent.end() - 1);
        seenStatements = sent.size();
        return fresh;
    }
    // The statements the actions since the last call queued.
    std::vector<std::string> newStatements()
    {
        const std::string id = std::to_string(900000 + ++markers);
        EXPECT_TRUE(form->SetPreventDelete(std::stoi(id)));
        return statementsUntil("Update DcmStudy set PreventDelete = '1' where DcmStudy.ID = " + id);
    }
    // Ticks or unticks an item as the user does, by a click on its box.
    void clickBox(TElTreeItem* item)
    {
        TElTree* keywordTree = keywords->ElTree1;
        const QRect box = keywordTree->CheckBoxRect(item);
        ASSERT_FALSE(box.isNull());
        const QRect row = keywordTree->ItemRect(item);
        const QPointF at(box.center().x(), row.top() + row.height() / 2);
        const QPointF global = keywordTree->viewport()->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(keywordTree->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(keywordTree->viewport(), &release);
        // The handler's refresh runs once the click's notification is over.
        QCoreApplication::sendPostedEvents();
    }

    std::unique_ptr<TNavigationForm> navigator;
    std::unique_ptr<TStatusInfoFrm> keywords;
    std::vector<std::string> calls;
    std::vector<std::string> messages;
    int boxClicks = 0;
    TElTreeItem* studyItem = nullptr;
    TItemData* ctSeries = nullptr;
    size_t seenStatements = 0;
    int markers = 0;
    TDataMan store;
    QWidget frame;

private:
    TStatusInfoFrm* savedForm;
    TNavigationForm* savedNavigator;
    std::unique_ptr<QVLanguage> savedTexts;
    decltype(ViewportGrid) savedGrid;
    TDataMan* savedDataMan;
};

} // namespace statustest
