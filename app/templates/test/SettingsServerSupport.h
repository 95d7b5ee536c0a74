#pragma once
// What the server-held settings tests share: the query tests' controller
// form and image server (an empty root), the journal's requests and SQL
// statements in order, and the rows the settings queries hand on.

#include "../../queries/test/SeriesQueryTestSupport.h"

#include "ServerSettingsQueries.h"
#include "ServerUserCalls.h"
#include "UserSettingsQueries.h"

#include <string>
#include <vector>

namespace settingsquery {

using seriesquery::Keys;

class SettingsServer : public seriesquery::SeriesQueryServer
{
protected:
    SettingsServer() : savedHandlers(UserSettingsRowHandlers())
    {
        UserSettingsRowHandlers() = UserSettingsHandlers{
            [this](IQVDataset* row) { shortcuts.push_back(rowvalues::Text(row, 0x9913, 0x1056)); },
            [this](IQVDataset* row) { presets.push_back(rowvalues::Text(row, 0x9913, 0x1045)); },
            [this](IQVDataset* row) { tools.push_back(rowvalues::Text(row, 0x9913, 0x1044)); },
            [this] { ++mouseBoxesApplied; },
        };
    }
    ~SettingsServer() override { UserSettingsRowHandlers() = savedHandlers; }

    // The SQL statements the server received, in order.
    std::vector<std::string> statements() const
    {
        std::vector<std::string> found;
        for (const auto& row : iodlive::rowsOf(zaz.journal(), "control", 4))
            found.push_back(row.text);
        return found;
    }
    // Changes the server's database.
    void sql(const std::string& statement) { EXPECT_EQ(zaz.execute(statement), "") << statement; }

    // Drops the default server's data connection once `rows` more result
    // lines of the query are in the log (the server holds its stop marker
    // meanwhile).
    void dropAfterRows(const std::string& name, size_t rows)
    {
        ASSERT_EQ(zaz.command("hold on"), "ok hold on");
        const std::string id = clientId(pairs.size() - 1);
        const size_t before = log.count(name + " -> result: ");
        QueryFrameSettings().processMessages = [this, name, rows, id, before] {
            Application->ProcessMessages();
            if (dropped || log.count(name + " -> result: ") < before + rows)
                return;
            dropped = true;
            EXPECT_EQ(zaz.command("drop " + id + " data"), "ok dropped 1");
        };
    }
    // After a drop: the server answers again on a new pair.
    void reconnectAfterDrop()
    {
        EXPECT_EQ(zaz.command("hold off"), "ok hold off");
        QueryFrameSettings().processMessages = nullptr;
        dropped = false;
        QuerySlotEvent->set();
        pairWith(zaz);
    }

    bool dropped = false;
    std::vector<std::string> shortcuts;
    std::vector<std::string> presets;
    std::vector<std::string> tools;
    int mouseBoxesApplied = 0;

private:
    UserSettingsHandlers savedHandlers;
};

} // namespace settingsquery
