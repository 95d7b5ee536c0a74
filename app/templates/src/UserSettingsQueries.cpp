/*
 * Runs three queries keyed by a RIS user id and hands each answer row to a replaceable handler.
 * Each query fills an IODQuerySetup with lambdas and gives it to RunIODQuery; the preset and tool
 * queries also write the rows to disc through AnswerCache and commit in onStop. The lambdas
 * capture the function's locals by reference, so a setup must not outlive the call that built it.
 * Work that needs the whole answer applied waits until RunIODQuery has returned Stopped.
 */
#include "UserSettingsQueries.h"

#include "ConnectionLogCalls.h"
#include "IQVDataset.h"
#include "QVDicomDataset.h"
#include "QVEnvironment.h"
#include "QVLog.h"
#include "QVTextHelpers.h"
#include "RowValues.h"
#include "ServerSettingsQueries.h"
#include "ServerUserCalls.h"
#include "TElTree.h"
#include "TNavigationForm.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>

UserSettingsProgramCalls UserSettingsCalls;

UserSettingsHandlers& UserSettingsRowHandlers()
{
    // Built at the first call and shared from then on: a handler put in through the returned
    // reference stays until it is replaced again. The default lambdas look at UserSettingsCalls
    // for each row, so calls set after this point still take effect.
    static UserSettingsHandlers handlers{
        [](IQVDataset* row) {
            if (UserSettingsCalls.AddShortcutRow)
                UserSettingsCalls.AddShortcutRow(row);
        },
        [](IQVDataset* row) {
            if (UserSettingsCalls.AddCWPresetRow)
                UserSettingsCalls.AddCWPresetRow(row);
        },
        [](IQVDataset* row) { AddFavouriteToolRow(row); },
        [] {
            if (UserSettingsCalls.ApplyMouseBoxValues)
                UserSettingsCalls.ApplyMouseBoxValues();
        },
    };
    return handlers;
}

TQVString CWPresetCacheFolder()
{
    return GetTempDir() + "/Devodir/Cache/CWPresets";
}

TQVString ToolCacheFolder()
{
    return GetTempDir() + "/Devodir/Cache/Tools";
}

namespace {

namespace fs = std::filesystem;

// One answer's copy of its rows: the files go into a fresh folder beside the
// cache, numbered from 0 in arrival order; only a complete answer whose rows
// were all written takes the cache's place. So a lost answer, a crash or a
// full disc leaves the last complete cache as it was, and the rows of two
// users never mix.
class AnswerCache
{
public:
    AnswerCache(TQVString folder, const char* prefix, const char* failureText)
        : m_folder(std::move(folder)), m_fresh(m_folder + ".new"), m_prefix(prefix), m_failureText(failureText)
    {
    }
    ~AnswerCache()
    {
        // Removes only a folder that begin() made and commit() did not hand over. The error_code
        // form of remove_all reports a failure without throwing, which a destructor must not do.
        if (m_made && !m_committed) {
            std::error_code error;
            fs::remove_all(std::string(m_fresh), error);
        }
    }
    AnswerCache(const AnswerCache&) = delete;
    AnswerCache& operator=(const AnswerCache&) = delete;

    // At the answer's start: the fresh folder, left-overs of an unfinished
    // answer removed. Something else in its place stays; the writes fail.
    void begin()
    {
        std::error_code error;
        // is_directory follows a symbolic link, so the second test is what keeps a link to a
        // folder from being taken for a left-over.
        if (fs::is_directory(std::string(m_fresh), error) && !fs::is_symlink(std::string(m_fresh), error))
            fs::remove_all(std::string(m_fresh), error);
        // mkdir fails when the name is still taken or the parent folder is missing, so m_made
        // means a new, empty folder that belongs to this answer.
        m_made = ::mkdir(m_fresh.c_str(), 0700) == 0;
    }
    // Writes the row as the next file; a failure is logged.
    void save(IQVDataset* row)
    {
        // The number is used up before the write: three rows give cw_0.dcm, cw_1.dcm and cw_2.dcm,
        // whether or not one of them fails.
        const TQVString name = m_fresh + "/" + m_prefix + std::to_string(m_count++) + ".dcm";
        try {
            row->saveFile(name);
        } catch (const std::exception& e) {
            // One failed row is enough to make commit() keep the old cache. The exception ends
            // here, so the caller goes on to hand the row to its handler.
            m_failed = true;
            QV_LOG(QV_LOG_ERROR, m_failureText << e.what());
        } catch (...) {
            m_failed = true;
            QV_LOG(QV_LOG_ERROR, m_failureText << "unknown exception");
        }
    }
    // At the closing marker: the fresh folder in the cache's place (an
    // exchange), the old cache removed.
    void commit()
    {
        if (!m_made || m_failed)
            return;
        std::error_code error;
        // Without a cache there is nothing to exchange with, and RENAME_EXCHANGE needs both names
        // to exist; a plain rename does then.
        if (!fs::exists(std::string(m_folder), error)) {
            fs::rename(std::string(m_fresh), std::string(m_folder), error);
        } else if (::renameat2(AT_FDCWD, m_fresh.c_str(), AT_FDCWD, m_folder.c_str(), RENAME_EXCHANGE) != 0) {
            QV_LOG(QV_LOG_ERROR, m_failureText << "the cache " << m_folder << " was not replaced");
            return;
        }
        if (error) {
            QV_LOG(QV_LOG_ERROR, m_failureText << error.message());
            return;
        }
        // Set before the removal: from here on the destructor leaves the folder alone.
        m_committed = true;
        // After an exchange this name holds the old cache; after a plain rename it is gone and
        // nothing is removed. An old cache that can't be removed stays until the next begin().
        fs::remove_all(std::string(m_fresh), error);
    }

private:
    // Must stay declared before m_fresh, which the constructor builds from it: ".../CWPresets"
    // gives ".../CWPresets.new".
    TQVString m_folder;
    TQVString m_fresh;
    std::string m_prefix;
    const char* m_failureText;
    int32_t m_count = 0;
    bool m_made = false;
    bool m_failed = false;
    bool m_committed = false;
};

void PutUserId(IQVDataset& request, int32_t risUserId)
{
    PutSettingsKey(request, 0x9913, 0x1040, std::to_string(risUserId));
}

// The favourites tree's update closed on every way out of the tools query.
class FavouritesUpdate
{
public:
    ~FavouritesUpdate()
    {
        if (m_tree != nullptr)
            m_tree->Items().EndUpdate();
    }
    void begin(TElTree* tree)
    {
        // A second begin() is ignored, so one BeginUpdate is met by exactly one EndUpdate. The
        // tree is not owned and must outlive this object.
        if (m_tree != nullptr || tree == nullptr)
            return;
        m_tree = tree;
        m_tree->Items().BeginUpdate();
    }

private:
    TElTree* m_tree = nullptr;
};

TElTree* Favourites()
{
    return NavigationForm != nullptr ? NavigationForm->FavouritesTree() : nullptr;
}

} // namespace

IODQueryEnd queryIODShortcuts(int32_t risUserId)
{
    IODQuerySetup setup = ServerSettingsSetup("queryIODShortcuts", "Query Shortcuts", QV_LOG_WARN);
    setup.buildRequest = [&](IQVDataset& request) {
        PutUserId(request, risUserId);
        PutSettingsKey(request, 0x9913, 0x1056);
        PutSettingsKey(request, 0x9913, 0x1057);
        return true;
    };
    setup.onRow = [](IQVDataset* row) {
        if (UserSettingsRowHandlers().shortcutRow)
            UserSettingsRowHandlers().shortcutRow(row);
    };
    QVDicomDataset request;
    const IODQueryEnd end = RunIODQuery(setup, request);
    // Any other end leaves the mouse boxes unapplied, though rows that came before it have already
    // reached the handler.
    if (end == IODQueryEnd::Stopped && UserSettingsRowHandlers().applyMouseBoxes)
        UserSettingsRowHandlers().applyMouseBoxes();
    return end;
}

IODQueryEnd queryIODCWPresets(int32_t risUserId)
{
    AnswerCache cache(CWPresetCacheFolder(), "cw_", "Save cw dataset failed: ");
    IODQuerySetup setup = ServerSettingsSetup("queryIODCWPresets", "", QV_LOG_WARN);
    setup.buildRequest = [&](IQVDataset& request) {
        PutUserId(request, risUserId);
        PutSettingsKey(request, 0x9913, 0x1045);
        PutSettingsKey(request, 0x9913, 0x1046);
        PutSettingsKey(request, 0x9913, 0x1047);
        AddConnectionLog("Center Window Presets ....");
        return true;
    };
    setup.onStart = [&] { cache.begin(); };
    setup.onRow = [&](IQVDataset* row) {
        // Saved first, so the file holds the row as it was before the handler worked with it.
        cache.save(row);
        if (UserSettingsRowHandlers().presetRow)
            UserSettingsRowHandlers().presetRow(row);
    };
    setup.onStop = [&] {
        cache.commit();
        // Marks that a complete answer came, also when commit() kept the old cache because of a
        // failed write.
        CWPresetsAsked = true;
    };
    QVDicomDataset request;
    return RunIODQuery(setup, request);
}

IODQueryEnd queryIODTools(int32_t risUserId)
{
    AnswerCache cache(ToolCacheFolder(), "tool_", "Save tool dataset failed: ");
    // Ends when the function returns, so OpenFavouritesSections below still runs inside the tree's
    // update.
    FavouritesUpdate update;
    IODQuerySetup setup = ServerSettingsSetup("queryIODTools", "Query Tools", QV_LOG_WARN);
    setup.buildRequest = [&](IQVDataset& request) {
        PutUserId(request, risUserId);
        PutSettingsKey(request, 0x9913, 0x1041, "0");
        PutSettingsKey(request, 0x9913, 0x1043);
        PutSettingsKey(request, 0x9913, 0x1049);
        PutSettingsKey(request, 0x9913, 0x1044);
        AddConnectionLog("Favoriten ....");
        return true;
    };
    // The request has gone out: the server's list replaces the tree.
    setup.onStart = [&] {
        cache.begin();
        if (TElTree* tree = Favourites()) {
            // Cleared only here, so a query that ends without reaching onStart leaves the old
            // favourites in the tree.
            tree->Items().Clear();
            update.begin(tree);
        }
    };
    setup.onRow = [&](IQVDataset* row) {
        cache.save(row);
        if (UserSettingsRowHandlers().toolRow)
            UserSettingsRowHandlers().toolRow(row);
    };
    setup.onStop = [&] {
        cache.commit();
        FavouriteToolsAsked = true;
    };
    QVDicomDataset request;
    const IODQueryEnd end = RunIODQuery(setup, request);
    if (end == IODQueryEnd::Stopped && UserSettingsCalls.OpenFavouritesSections)
        UserSettingsCalls.OpenFavouritesSections();
    return end;
}

bool FavouriteToolsAsked = false;
bool CWPresetsAsked = false;
