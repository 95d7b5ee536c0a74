/*
 * Fills the status form's tree with the keywords the server offers, ticks those set for a study
 * and then sets the delete box from the study's flag. The first query starts the other two, and
 * only when it ended with Stopped. It keeps each row in its tree item's Data, and the second query
 * matches its answers against those rows by id. The tree and the box belong to StatusInfoFrm,
 * which may be null; the queries then run without showing anything.
 */
#include "KeywordQueries.h"

#include "ConnectionLogCalls.h"
#include "IQVDataset.h"
#include "QVDicomDataset.h"
#include "QVTextHelpers.h"
#include "RowValues.h"
#include "ServerSettingsQueries.h"
#include "TElTree.h"
#include "TStatusInfoFrm.h"

#include <QCheckBox>

namespace {

TElTree* KeywordTree()
{
    return StatusInfoFrm != nullptr ? StatusInfoFrm->ElTree1 : nullptr;
}

TQVString StudyKey(IQVDataset* study)
{
    return rowvalues::Text(study, 0x9913, 0x1032);
}

// The keyword tree's update, closed on every way out.
class KeywordTreeUpdate
{
public:
    explicit KeywordTreeUpdate(TElTree* tree) : m_tree(tree)
    {
        if (m_tree != nullptr)
            m_tree->Items().BeginUpdate();
    }
    ~KeywordTreeUpdate() { end(); }
    KeywordTreeUpdate(const KeywordTreeUpdate&) = delete;
    KeywordTreeUpdate& operator=(const KeywordTreeUpdate&) = delete;
    // Forgets the tree after closing the update, so the destructor does nothing after an early
    // end() and BeginUpdate and EndUpdate stay paired.
    void end()
    {
        if (m_tree != nullptr)
            m_tree->Items().EndUpdate();
        m_tree = nullptr;
    }

private:
    TElTree* m_tree;
};

} // namespace

IODQueryEnd queryIODBuzzwords(IQVDataset* study)
{
    TElTree* tree = KeywordTree();
    IODQuerySetup setup = ServerSettingsSetup("queryIODBuzzwords", "Query Keywords", QV_LOG_ERROR);
    std::optional<KeywordTreeUpdate> update;
    setup.buildRequest = [&](IQVDataset& request) {
        PutSettingsKey(request, 0x9913, 0x1060);
        PutSettingsKey(request, 0x9913, 0x1061);
        PutSettingsKey(request, 0x9913, 0x1062, "2");
        AddConnectionLog("Schlagwörter einlesen ....");
        // Begun here and not earlier, so the tree is cleared and its update opened only when a
        // request is really being built.
        update.emplace(tree);
        if (tree != nullptr)
            tree->Items().Clear();
        return true;
    };
    const std::optional<TQVString> studyKey = rowvalues::Find(study, 0x9913, 0x1032);
    setup.takeRow = [&](std::unique_ptr<IQVDataset> row) {
        const std::optional<TQVString> keyword = rowvalues::Find(row.get(), 0x9913, 0x1061);
        if (!keyword || tree == nullptr)
            return;
        TElTreeItem* item = tree->Items().AddChild(nullptr, *keyword);
        item->SetColumnText(0, "Nein");
        item->SetShowCheckBox(true);
        item->SetChecked(false);
        // Without a study key the row is dropped and Data is not set, so the value query passes
        // over the item.
        if (studyKey) {
            rowvalues::Put(row.get(), 0x9913, 0x1032, *studyKey);
            // Ownership leaves the unique_ptr here; the item holds only a bare pointer.
            item->Data = row.release();
        }
    };
    QVDicomDataset request;
    // The callbacks refer to local variables of this function, so they must not be called once it
    // has returned.
    const IODQueryEnd end = RunIODQuery(setup, request);
    if (end != IODQueryEnd::Stopped)
        return end;
    // Run inside the still open update, so that names, values and ticks appear together. On the
    // early return above, the destructor of update closes it.
    queryIODBuzzwordValues(study);
    if (update)
        update->end();
    queryIODPreventDeleteFlag(study);
    return end;
}

IODQueryEnd queryIODBuzzwordValues(IQVDataset* study)
{
    IODQuerySetup setup = ServerSettingsSetup("queryIODBuzzwordValues", "", QV_LOG_ERROR);
    setup.buildRequest = [&](IQVDataset& request) {
        PutSettingsKey(request, 0x9913, 0x1063, StudyKey(study));
        PutSettingsKey(request, 0x9913, 0x1064, "2");
        PutSettingsKey(request, 0x9913, 0x1065);
        PutSettingsKey(request, 0x9913, 0x1066);
        return true;
    };
    setup.onRow = [](IQVDataset* row) {
        const std::optional<TQVString> text = rowvalues::Find(row, 0x9913, 0x1066);
        const std::optional<TQVString> value = rowvalues::Find(row, 0x9913, 0x1065);
        TElTree* tree = KeywordTree();
        if (!text || !value || tree == nullptr)
            return;
        const int32_t id = QVAtoi(*value);
        // The loop does not stop at the first match: every item with this id gets the text and the
        // tick.
        for (int32_t i = 0; i < tree->Items().Count(); ++i) {
            TElTreeItem* item = tree->Items().Item(i);
            auto* data = static_cast<IQVDataset*>(item->Data);
            if (data == nullptr)
                continue;
            const std::optional<TQVString> keywordId = rowvalues::Find(data, 0x9913, 0x1060);
            // A row without an id counts as -1.
            if ((keywordId ? QVAtoi(*keywordId) : -1) != id)
                continue;
            item->SetColumnText(0, *text);
            item->SetChecked(true);
        }
    };
    QVDicomDataset request;
    return RunIODQuery(setup, request);
}

IODQueryEnd queryIODPreventDeleteFlag(IQVDataset* study)
{
    IODQuerySetup setup = ServerSettingsSetup("queryIODPreventDeleteFlag", "Query StudyDelete Flag", QV_LOG_ERROR);
    setup.buildRequest = [&](IQVDataset& request) {
        PutSettingsKey(request, 0x9913, 0x1032, StudyKey(study));
        PutSettingsKey(request, 0x9913, 0x101F);
        return true;
    };
    setup.onRow = [](IQVDataset* row) {
        const std::optional<TQVString> lock = rowvalues::Find(row, 0x9913, 0x101F);
        // Any number but 0 ticks the box; a row without the flag leaves it as it was.
        if (lock && StatusInfoFrm != nullptr && StatusInfoFrm->DeleteBox != nullptr)
            StatusInfoFrm->DeleteBox->setChecked(QVAtoi(*lock) != 0);
    };
    QVDicomDataset request;
    return RunIODQuery(setup, request);
}
