#pragma once
// The ZAZ status log ("ZAZ Status"): while it is shown, one entry per outside
// call and, under it, one per server query that followed, each with its own
// text (the call's arguments; the request and the results printed). Selecting
// an entry shows its text in the memo. Callers reach the tree only through
// AddCallEntry, AddQueryEntry and AppendQueryResult; a query entry is named
// by a handle that is dead once the entry is gone. The start-up sequence
// makes the one instance, hidden. GUI thread only.

#include "TForm.h"
#include "TQVString.h"
#include "WinMessages.h"

#include <cstdint>
#include <map>

class IQVDataset;
class TElMemo;
class TElTree;
class TElTreeItem;
class TPanel;
class TVistaOptik;
class TzColorBtn;

// Names a query entry; 0 names none.
using QueryEntryHandle = uint64_t;

class TIODStatusForm : public TForm
{
public:
    explicit TIODStatusForm(QWidget* owner);
    ~TIODStatusForm() override;

    TIODStatusForm(const TIODStatusForm&) = delete;
    TIODStatusForm& operator=(const TIODStatusForm&) = delete;

    // A call entry at the top level, expanded; it becomes the current call
    // entry. Nothing while the window is hidden.
    void AddCallEntry(const TQVString& caption, const TQVString& text);
    // A query entry with "Query:" + the request printed + "\n", under the
    // current call entry while there is one, else at the top level. Nothing
    // (handle 0) while the window is hidden.
    QueryEntryHandle AddQueryEntry(const TQVString& caption, const TQVString& requestDump);
    QueryEntryHandle AddQueryEntry(const TQVString& caption, IQVDataset* request);
    // Appends "\n\nResult:" + the row printed to the entry while it exists.
    void AppendQueryResult(QueryEntryHandle handle, const TQVString& rowDump);
    void AppendQueryResult(QueryEntryHandle handle, IQVDataset* row);
    // The text of an entry, empty for a dead handle.
    TQVString EntryText(QueryEntryHandle handle) const;

    void ElTree1ItemSelectedChange(TElTreeItem* item);
    void ElTree1ItemDeletion(TElTreeItem* item);
    // "Kopieren": the memo's whole text to the clipboard.
    void btnCopyClick();
    // "Löschen": the memo and every entry cleared.
    void btnClearClick();
    // "Ausblenden": hidden, the entries kept.
    void btnHideClick();
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);

    TElTree* ElTree1 = nullptr;
    TPanel* Splitter = nullptr;
    TElMemo* ElMemo1 = nullptr;
    TzColorBtn* btnClear = nullptr;
    TzColorBtn* btnCopy = nullptr;
    TzColorBtn* btnHide = nullptr;
    // The window owns it.
    TVistaOptik* Skin = nullptr;

private:
    TElTreeItem* itemOf(QueryEntryHandle handle) const;
    QueryEntryHandle addEntry(TElTreeItem* parent, const TQVString& caption, const TQVString& text);

    // The entries' texts by their handles (also in the item's Tag).
    std::map<QueryEntryHandle, TQVString> m_texts;
    std::map<QueryEntryHandle, TElTreeItem*> m_items;
    QueryEntryHandle m_nextHandle = 1;
    QueryEntryHandle m_currentCall = 0;
};

// The instance; null until the start-up sequence makes it.
extern TIODStatusForm* IODStatusForm;

// A dataset as the status log prints it.
TQVString PrintedDataset(IQVDataset* dataset);
