#pragma once
// What the tests of the manager's actions and of the save form share: the
// study-tree form with its monitors and real viewer windows (the patient tree
// is the fixture's), the hanging manager and the save form with the
// program's texts, and the real image server with a "Default" record whose
// connection pair talks to it. Rows are seeded with class-4 insert
// statements; the statements a test sends are read back from the server's
// journal and their effect from its database file.

#include "../../shell/test/loading/ItemOpenTestSupport.h"
#include "../../server/test/IODConnectionSupport.h"
#include "HangingTestSupport.h"

#include "HangingQueries.h"
#include "QVIODServer.h"
#include "RisUser.h"
#include "SqlText.h"
#include "TElPageControl.h"
#include "TzComboBox.h"
#include "THangingsSave.h"
#include "ZazTestServer.h"

#include <memory>
#include <string>
#include <vector>

namespace hangingserver {

class HangingServerForm : public itemopentest::ItemOpenForm
{
protected:
    HangingServerForm() : savedHangings(Hangings), savedSave(HangingsSave)
    {
        hangingtest::application();
        // The archive's private elements, whichever fixture made the
        // application.
        QVLoadDataDictionary((devodirtest::dataFolder() / "program" / "private.dic").string());
        iodlive::resetGlobals();
        saved.keep(SingleUserHanging);
        saved.keep(CurrentRisUserID);
        saved.keep(NoDatabase);
        saved.keep(UseDatabase);
        NoDatabase = false;
        UseDatabase = true;
        SingleUserHanging = false;
        CurrentRisUserID = -1;
        Hangings = manager.form.get();
        saveForm = std::make_unique<THangingsSave>(nullptr, form->Context.Viewers);
        HangingsSave = saveForm.get();
        form->NavigatorTreeCall = [this] { return &tree; };
        // The protocols of a study come from the server.
        form->OpenCalls.ReadStudyHangings = nullptr;
    }
    ~HangingServerForm() override
    {
        // The record outlives its entry, as the program's records do; its
        // pair stops first.
        if (record != nullptr) {
            RemoveIODServer(record->name);
            SetIODServerConnections(record, nullptr, nullptr);
        }
        if (pair)
            pair->stop();
        saveForm.reset();
        HangingsSave = savedSave;
        Hangings = savedHangings;
        iodlive::restoreStartingStates();
    }

    // The server started, the "Default" record pointed at it with a
    // connected pair.
    void startServer()
    {
        zaz.start();
        pair = std::make_unique<iodlive::Pair>(zaz.controlPort(), zaz.dataPort());
        ASSERT_TRUE(pair->start());
        static std::vector<std::unique_ptr<QVIODServer>> records;
        records.push_back(std::make_unique<QVIODServer>());
        record = records.back().get();
        record->name = "Default";
        record->host = "127.0.0.1";
        record->controlPort = zaz.controlPort();
        record->dataPort = zaz.dataPort();
        AddIODServer(record);
        SetIODServerConnections(record, pair->control, pair->data);
        record->reconnect = false;
    }

    // Sends the insert statements and waits until the server holds them.
    void seed(const std::vector<std::string>& inserts)
    {
        const size_t before = rowCount();
        for (const std::string& insert : inserts)
            pair->control->addSQLStatement(insert);
        ASSERT_TRUE(iodlive::eventually([&] { return rowCount() == before + inserts.size(); }));
    }
    // A stored row of the key with monitor 1's layout code and viewport 1's
    // rule.
    static std::string insertOf(int32_t user, const std::string& modality, const std::string& description,
                                const std::string& device, int32_t layout = 0, const std::string& rule = "A")
    {
        return "insert into ViewerStudyHangings (UserID, Modality, StudyDescription, Device, Layout, UseDesc, "
               "UseNumber, S1, S1_VP1, S1_VP1_Value) values (" +
               std::to_string(user) + ", " + QuoteSqlText(modality) + ", " + QuoteSqlText(description) + ", " +
               QuoteSqlText(device) + ", 1, 1, 0, " + std::to_string(layout) + ", 1, " + QuoteSqlText(rule) + ")";
    }

    size_t rowCount() const
    {
        const auto count = zaz.query("SELECT COUNT(*) FROM ViewerStudyHangings");
        return count.empty() ? 0 : std::stoul(count[0]);
    }
    // The SQL statements the server received, in order.
    std::vector<std::string> statements() const
    {
        std::vector<std::string> texts;
        for (const auto& row : iodlive::rowsOf(zaz.journal(), "control", 4))
            texts.push_back(row.text);
        return texts;
    }
    // The statements received after the first `from`, once `count` of them
    // arrived (what arrived when the wait ends otherwise).
    std::vector<std::string> statementsAfter(size_t from, size_t count) const
    {
        iodlive::eventually([&] { return statements().size() >= from + count; });
        const auto all = statements();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())),
                                        all.end());
    }

    // A study item of the patient with the modality, description and
    // device.
    TElTreeItem* addHangingStudy(TElTreeItem* patient, const std::string& description,
                                 const std::string& device = "", const std::string& uid = "2.25.77")
    {
        TElTreeItem* item = addLocalStudy(patient, "CT", uid);
        dataOf(item)->SetStudyDescription(description);
        dataOf(item)->SetDeviceName(device);
        return item;
    }
    // A series of the study with its description and number.
    TElTreeItem* addHangingSeries(TElTreeItem* study, const std::string& description, const std::string& number,
                                  int32_t slices = 2)
    {
        TElTreeItem* item = addCtSeries(study, slices, description);
        dataOf(item)->SetSeriesDescription(description);
        dataOf(item)->SetSeriesNumber(number);
        return item;
    }
    // The series loaded into viewer j of the monitor, shown.
    void show(TElTreeItem* series, int32_t monitor, int32_t j)
    {
        itemopen::ImageLoadHandlerSeries(*form, series, V(monitor, j), false);
        ASSERT_NE(V(monitor, j)->SeriesSlot, NO_SERIES_SLOT);
    }

    static std::vector<std::string> entries(TzComboBox* list) { return hangingtest::Entries(list); }
    std::vector<std::string> captions() const { return hangingtest::Captions(*manager.form); }

    devodirtest::LogCapture log;
    hangingtest::ManagerForm manager{form->Context.Viewers};
    std::unique_ptr<THangingsSave> saveForm;
    zaztest::ZazTestServer zaz;
    std::unique_ptr<iodlive::Pair> pair;
    QVIODServer* record = nullptr;

private:
    THangings* savedHangings;
    THangingsSave* savedSave;
};

} // namespace hangingserver
