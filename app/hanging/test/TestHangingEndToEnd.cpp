// A study hung by the protocols the real image server holds for it: opened,
// paged through with Page Down and Page Up, opened with Ctrl held, and the
// manager form listing the protocols read.

#include "HangingServerSupport.h"
#include "SeriesPager.h"

namespace {

class HangingFromServer : public hangingserver::HangingServerForm
{
protected:
    HangingFromServer()
    {
        ItemOpenCalls& c = form->OpenCalls;
        c.ResetHangingSets = nullptr;
        c.ApplyHangingProtocols = nullptr;
        c.ImageLoadHandlerHanging = nullptr;
    }

    // A stored protocol of two monitors: layout codes and the series rules
    // of their viewports, each viewport one tile.
    static std::string twoMonitorInsert(int32_t code1, const std::vector<std::string>& rules1, int32_t code2,
                                        const std::vector<std::string>& rules2)
    {
        std::string columns = "insert into ViewerStudyHangings (UserID, Modality, StudyDescription, Device, Layout, "
                              "UseDesc, UseNumber, S1, S2";
        std::string values = ") values (-1, 'CT', 'Thorax', 'Alle Geräte', 1, 1, 0, " + std::to_string(code1) +
                             ", " + std::to_string(code2);
        const std::pair<int, const std::vector<std::string>*> monitors[] = {{1, &rules1}, {2, &rules2}};
        for (const auto& [monitor, rules] : monitors)
            for (size_t m = 0; m < rules->size(); ++m) {
                const std::string viewport = "S" + std::to_string(monitor) + "_VP" + std::to_string(m + 1);
                columns += ", " + viewport + ", " + viewport + "_Value";
                values += ", 1, " + QuoteSqlText((*rules)[m]);
            }
        return columns + values + ")";
    }

    std::vector<TElTreeItem*> screens()
    {
        return {shownItem(0, 0), shownItem(0, 1), shownItem(1, 0), shownItem(1, 1)};
    }
};

TEST_F(HangingFromServer, AStudyIsHungByItsStoredProtocolsAndPagedThroughThem)
{
    startServer();
    seed({twoMonitorInsert(1, {"A", "B"}, 0, {"C"}), twoMonitorInsert(0, {"D"}, 1, {"B", "A"})});
    makeMonitors(2, 1920, 1080);
    TElTreeItem* study = addHangingStudy(addPatient(), "Thorax", "Gerät X");
    std::vector<TElTreeItem*> series;
    for (const char* description : {"A", "B", "C", "D"})
        series.push_back(addHangingSeries(study, description, "1", 1));

    form->ImageLoadHandler(study, nullptr, true);
    const std::vector<TElTreeItem*> first{series[0], series[1], series[2], nullptr};
    const std::vector<TElTreeItem*> second{series[3], nullptr, series[1], series[0]};
    EXPECT_EQ(screens(), first);
    form->Paging->ShowNextSeriesPage(V(0, 0));
    EXPECT_EQ(screens(), second);
    form->Paging->ShowPreviousSeriesPage(V(0, 0));
    EXPECT_EQ(screens(), first);

    THangings& m = *manager.form;
    EXPECT_EQ(m.zcMod->Text(), "CT");
    EXPECT_EQ(m.zcStudy->Text(), "Thorax");
    EXPECT_EQ(m.zcDev->Text(), "Alle Geräte");
    EXPECT_EQ(captions(), (std::vector<std::string>{"Layout 1", "Layout 2"}));

    // With Ctrl held the study is laid out without its protocols: 2 x 2 on
    // the first monitor in tree order.
    controlKey = 0x8000;
    form->ImageLoadHandler(study, nullptr, true);
    EXPECT_EQ((std::vector<TElTreeItem*>{shownItem(0, 0), shownItem(0, 1), shownItem(0, 2), shownItem(0, 3)}),
              series);
}

} // namespace
