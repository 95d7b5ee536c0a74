/*
 * Links the items of a tree to stored texts through a number, the handle, which sits in the item's
 * Tag and is the key of two maps. addEntry fills the Tag and both maps together; the tree's
 * deletion handler takes the handle out of the maps again, so a lookup with an old handle finds
 * nothing and does no harm. A call entry is added first and remembered as the parent for the
 * queries that follow. Selecting an item copies its text into the memo, and a result appended to
 * the selected entry refreshes that copy.
 */
#include "TIODStatusForm.h"

#include "IQVDataset.h"
#include "TApplication.h"
#include "TElMemo.h"
#include "TElTree.h"
#include "TPanel.h"
#include "TVistaOptik.h"
#include "TzColorBtn.h"
#include "ToolFormWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>

#include <chrono>
#include <sstream>
#include <thread>

TIODStatusForm* IODStatusForm = nullptr;

namespace {

TzColorBtn* statusLogButton(QWidget* parent, const char* name, int x, const char* caption)
{
    auto* button = new TzColorBtn(parent);
    button->setObjectName(name);
    button->setGeometry(x, 722, 153, 36);
    button->SetCaption(caption);
    button->SetHighlightColor(Qt::lightGray);
    button->SetShadowColor(Qt::black);
    return button;
}

QFont statusLogMemoFont()
{
    // "Courier", red and bold.
    QFont font("Liberation Mono");
    font.setPixelSize(13);
    font.setBold(true);
    return font;
}

} // namespace

TQVString PrintedDataset(IQVDataset* dataset)
{
    if (dataset == nullptr)
        return TQVString();
    std::ostringstream text;
    dataset->print(text);
    return text.str();
}

// The owner passed in is not used: the form is a top-level window without a parent, so no Qt
// parent deletes it.
TIODStatusForm::TIODStatusForm(QWidget*) : TForm(nullptr)
{
    setWindowFlag(Qt::FramelessWindowHint);
    resize(1007, 778);
    SetCaption("ZAZ Status");

    ElTree1 = new TElTree(this);
    ElTree1->setObjectName("ElTree1");
    // Tree, splitter and memo touch without gaps: 10 + 209 = 219 starts the splitter, 219 + 3 =
    // 222 the memo. A changed width has to move its neighbours.
    ElTree1->setGeometry(10, 34, 209, 670);
    ElTree1->setSelectionMode(QAbstractItemView::SingleSelection);
    Splitter = new TPanel(this);
    Splitter->setObjectName("Splitter");
    Splitter->setGeometry(219, 34, 3, 670);
    ElMemo1 = new TElMemo(this);
    ElMemo1->setObjectName("ElMemo1");
    ElMemo1->setGeometry(222, 34, 777, 670);
    ElMemo1->setReadOnly(true);
    ElMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    ElMemo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ElMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    btnClear = statusLogButton(this, "btnClear", 222, "Löschen");
    btnCopy = statusLogButton(this, "btnCopy", 390, "Kopieren");
    btnHide = statusLogButton(this, "btnHide", 846, "Ausblenden");

    btnClear->OnClick = [this] { btnClearClick(); };
    btnCopy->OnClick = [this] { btnCopyClick(); };
    btnHide->OnClick = [this] { btnHideClick(); };
    ElTree1->OnItemDeletion = [this](TElTree*, TElTreeItem* item) { ElTree1ItemDeletion(item); };
    // The signal carries no item, so the selection is read from the tree; it may be null once
    // nothing is selected.
    QObject::connect(ElTree1, &QTreeWidget::itemSelectionChanged, this,
                     [this] { ElTree1ItemSelectedChange(ElTree1->Selected()); });

    Skin = new TVistaOptik(this, 0, false, false, false, false, false, 0, 0);
    Skin->ThemeTree(ElTree1, true);
    Skin->ThemeMemo(ElMemo1, 1);
    Skin->ThemeColorButton(btnClear);
    Skin->ThemeColorButton(btnCopy);
    Skin->ThemeColorButton(btnHide);
    // Font and colour are set after ThemeMemo because theming sets the memo's font and would
    // replace them.
    ElMemo1->setFont(statusLogMemoFont());
    ElMemo1->SetFontColor(Qt::red);
    Skin->SetCaption("ZAZ Status");

    RegisterToolFormWindow(this, "TIODStatusForm", [this](UINT message, WPARAM wParam, LPARAM lParam) {
        return WndProc(message, wParam, lParam);
    });
}

TIODStatusForm::~TIODStatusForm()
{
    // The registered handler captures this, so the registration must not outlive the form.
    ForgetToolFormWindow(this);
    // The entries' texts go with the form; no deletion handler runs later.
    ElTree1->OnItemDeletion = nullptr;
}

// Handles count up and are not reused, not even after a clear: with entries 1 to 3 cleared, the
// next one is 4, and a caller still holding 2 cannot reach it.
QueryEntryHandle TIODStatusForm::addEntry(TElTreeItem* parent, const TQVString& caption, const TQVString& text)
{
    TElTreeItem* item = ElTree1->Items().AddChild(parent, caption);
    const QueryEntryHandle handle = m_nextHandle++;
    item->Tag = static_cast<intptr_t>(handle);
    m_items[handle] = item;
    m_texts[handle] = text;
    return handle;
}

TElTreeItem* TIODStatusForm::itemOf(QueryEntryHandle handle) const
{
    const auto found = m_items.find(handle);
    return found == m_items.end() ? nullptr : found->second;
}

void TIODStatusForm::AddCallEntry(const TQVString& caption, const TQVString& text)
{
    if (!Visible())
        return;
    const QueryEntryHandle handle = addEntry(nullptr, caption, text);
    itemOf(handle)->Expand(false);
    m_currentCall = handle;
}

QueryEntryHandle TIODStatusForm::AddQueryEntry(const TQVString& caption, const TQVString& requestDump)
{
    if (!Visible())
        return 0;
    // With no current call (0) or a deleted one this is null, and the entry goes to the top level.
    TElTreeItem* call = itemOf(m_currentCall);
    const QueryEntryHandle handle = addEntry(call, caption, "Query:" + requestDump + "\n");
    if (call != nullptr)
        call->Expand(false);
    return handle;
}

QueryEntryHandle TIODStatusForm::AddQueryEntry(const TQVString& caption, IQVDataset* request)
{
    // Checked here too, so that a hidden log does not cost the printing of the dataset.
    return Visible() ? AddQueryEntry(caption, PrintedDataset(request)) : 0;
}

// Visibility is not asked: an entry made while the log was shown still gets its results after
// hiding. Each call adds a further block, so "Query:A\n" with R becomes "Query:A\n\n\nResult:R".
void TIODStatusForm::AppendQueryResult(QueryEntryHandle handle, const TQVString& rowDump)
{
    const auto found = m_texts.find(handle);
    if (found == m_texts.end())
        return;
    found->second += "\n\nResult:" + rowDump;
    if (ElTree1->Selected() == itemOf(handle))
        ElMemo1->SetText(found->second);
}

void TIODStatusForm::AppendQueryResult(QueryEntryHandle handle, IQVDataset* row)
{
    // A dead handle, or the 0 of a hidden log, is sorted out before the row is printed.
    if (m_texts.count(handle) != 0)
        AppendQueryResult(handle, PrintedDataset(row));
}

TQVString TIODStatusForm::EntryText(QueryEntryHandle handle) const
{
    const auto found = m_texts.find(handle);
    return found == m_texts.end() ? TQVString() : found->second;
}

void TIODStatusForm::ElTree1ItemSelectedChange(TElTreeItem* item)
{
    // The memo keeps its last text when the selection is emptied.
    if (item == nullptr)
        return;
    const auto found = m_texts.find(static_cast<QueryEntryHandle>(item->Tag));
    if (found == m_texts.end())
        return;
    ElMemo1->clear();
    ElMemo1->SetText(found->second);
}

void TIODStatusForm::ElTree1ItemDeletion(TElTreeItem* item)
{
    if (item == nullptr)
        return;
    const auto handle = static_cast<QueryEntryHandle>(item->Tag);
    m_texts.erase(handle);
    m_items.erase(handle);
    if (m_currentCall == handle)
        m_currentCall = 0;
}

void TIODStatusForm::btnCopyClick()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Pending messages are handled before the copying, so that the wait cursor can appear. The
    // override cursors form a stack, hence the restore at the end.
    if (Application != nullptr)
        Application->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    QGuiApplication::clipboard()->setText(ElMemo1->toPlainText());
    QGuiApplication::restoreOverrideCursor();
}

void TIODStatusForm::btnClearClick()
{
    ElMemo1->clear();
    ElTree1->Items().Clear();
    // Every text went with its entry.
    m_texts.clear();
    // m_nextHandle is left alone here, which keeps handles given out before the clear dead.
    m_items.clear();
    m_currentCall = 0;
}

void TIODStatusForm::btnHideClick()
{
    Close();
}

LRESULT TIODStatusForm::WndProc(UINT, WPARAM, LPARAM)
{
    // The keep-on-top hook has seen the tool-window messages already.
    return 0;
}
