#include "TMoveMonitor.h"

#include "EscapeAction.h"
#include "QVLanguage.h"
#include "QVLog.h"
#include "QVSingleMoveHandler.h"
#include "TApplication.h"
#include "TElMemo.h"
#include "TElTree.h"
#include "TMoveLogger.h"
#include "TTimer.h"
#include "TVistaOptik.h"
#include "TzColorBtn.h"
#include "ToolFormWindow.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QPainter>

#include <algorithm>
#include <array>
#include <exception>
#include <functional>
#include <vector>

TMoveMonitor* MoveMonitor = nullptr;

namespace {

// The job of a row; null when the table has none under its number.
QVSingleMoveHandler* jobOfRow(TElTreeItem* row)
{
    return row == nullptr ? nullptr : MoveJobTable[static_cast<int32_t>(row->Tag)].get();
}

// The buttons' designed places: their right edge, top, height and widths.
constexpr int DesignedButtonsRight = 921;
constexpr int DesignedButtonTop = 498;
constexpr int DesignedButtonHeight = 36;
constexpr int DesignedClearWidth = 281;
constexpr int DesignedCancelWidth = 257;

// The columns' captions and designed widths.
const std::array<std::pair<const char*, int32_t>, 5> DesignedColumns{
    {{"Patient", 177}, {"Untersuchung", 194}, {"Fortschritt", 204}, {"Ziel", 153}, {"Kommentar", 150}}};

} // namespace

TMoveMonitor::TMoveMonitor(QWidget* parent) : TForm(parent)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setFixedSize(944, 563);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);
    SetCaption("Move Monitor");

    ElTree1 = new TElTree(this);
    ElTree1->setObjectName("ElTree1");
    ElTree1->setGeometry(16, 40, 905, 452);
    ElTree1->SetShowColumns(true);
    ElTree1->setRootIsDecorated(false);
    ElTree1->HideSelection = true;
    const auto& columns = DesignedColumns;
    ElTree1->SetHeaderSectionCount(static_cast<int32_t>(columns.size()));
    ElTree1->header()->setStretchLastSection(false);
    ElTree1->header()->setFixedHeight(19);
    for (size_t i = 0; i < columns.size(); ++i) {
        ElTree1->SetHeaderSectionText(int32_t(i), columns[i].first);
        ElTree1->SetHeaderSectionWidth(int32_t(i), columns[i].second);
    }
    ElTree1->OnItemPostDraw = [this](TElTree* sender, TElRowCanvas& canvas, const QRect& rect, TElTreeItem* item) {
        ElTree1ItemPostDraw(sender, canvas, rect, item);
    };
    ElTree1->OnDblClick = [this](TElTree*) { ElTree1DblClick(ElTree1); };

    btnClear = new TzColorBtn(this);
    btnClear->setObjectName("btnClear");
    btnClear->setGeometry(360, 498, 281, 36);
    btnClear->SetCaption("Lösche fertige Übertragungen");
    btnClear->OnClick = [this] { btnClearClick(btnClear); };

    btnCancel = new TzColorBtn(this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setGeometry(664, 498, 257, 36);
    btnCancel->SetCaption("Übertragung Abbrechen");
    btnCancel->OnClick = [this] { btnCancelClick(btnCancel); };

    ThreadStarter = new TTimer(this);
    ThreadStarter->SetInterval(100);
    ThreadStarter->OnTimer = [this] { ThreadStarterTimer(ThreadStarter); };
    ThreadStarter->SetEnabled(true);

    auto* skin = new TVistaOptik(this, 710, false, false, false, false, false, 0, 0);
    skin->ThemeTree(ElTree1, false);
    // The skin gives the tree the program's font, taller than the design's
    // 8 points: the header grows from its 19 pixels to show its captions whole.
    ElTree1->header()->setFixedHeight(std::max(19, ElTree1->header()->sizeHint().height()));
    skin->ThemeColorButton(btnClear);
    skin->ThemeColorButton(btnCancel);

    // The texts of the text table; the form's own stay while none is loaded.
    const auto applyText = [](int32_t number, const std::function<void(const TQVString&)>& set) {
        const TQVString text = GetUiText(number);
        if (!text.empty())
            set(text);
    };
    applyText(561, [this](const TQVString& text) { SetCaption(text); });
    for (int32_t i = 0; i < 5; ++i)
        applyText(801 + i, [this, i](const TQVString& text) { ElTree1->SetHeaderSectionText(i, text); });
    applyText(806, [this](const TQVString& text) { btnClear->SetCaption(text); });
    applyText(807, [this](const TQVString& text) { btnCancel->SetCaption(text); });
    FitButtonsToCaptions();

    // Esc hides the monitor as every window of the program; the transfers go on.
    SetEscapeAction(this, [this] { Close(); });

    m_handle = RegisterToolFormWindow(this, "TMoveMonitor", nullptr);
}

TMoveMonitor::~TMoveMonitor()
{
    ForgetToolFormWindow(this);
}

void TMoveMonitor::ThreadStarterTimer(QObject*)
{
    if (!AnyJobRunning())
        StartNextJob();
}

bool TMoveMonitor::AnyJobRunning()
{
    for (int32_t i = 0; i < ElTree1->Items().RootCount(); ++i) {
        QVSingleMoveHandler* job = jobOfRow(ElTree1->Items().RootItem(i));
        if (job != nullptr && job->IsRunning())
            return true;
    }
    return false;
}

void TMoveMonitor::StartNextJob()
{
    for (int32_t i = ElTree1->Items().RootCount() - 1; i >= 0; --i) {
        QVSingleMoveHandler* job = jobOfRow(ElTree1->Items().RootItem(i));
        if (job != nullptr && !job->IsFinished()) {
            job->Resume();
            return;
        }
    }
}

void TMoveMonitor::CancelJob(TElTreeItem* row)
{
    if (row == nullptr)
        return;
    try {
        std::unique_ptr<QVSingleMoveHandler>& entry = MoveJobTable[static_cast<int32_t>(row->Tag)];
        if (entry) {
            entry->Cancel();
            // Serves the job's reports meanwhile; a job never resumed ends
            // at once without running its tool.
            entry->WaitFor();
            std::unique_ptr<QVSingleMoveHandler> job = std::move(entry);
            job.reset();
        }
    } catch (const std::exception& error) {
        QV_LOG(QV_LOG_ERROR, "Cancel job exception: " << error.what());
    } catch (...) {
        QV_LOG(QV_LOG_ERROR, "Cancel job exception");
    }
    row->Delete();
}

void TMoveMonitor::btnCancelClick(QObject*)
{
    CancelJob(ElTree1->Selected());
}

void TMoveMonitor::btnClearClick(QObject*)
{
    while (true) {
        TElTreeItem* finishedRow = nullptr;
        for (int32_t i = 0; i < ElTree1->Items().RootCount() && finishedRow == nullptr; ++i) {
            TElTreeItem* row = ElTree1->Items().RootItem(i);
            QVSingleMoveHandler* job = jobOfRow(row);
            if (job != nullptr && job->IsFinished())
                finishedRow = row;
        }
        if (finishedRow == nullptr)
            return;
        CancelJob(finishedRow);
    }
}

TQVString TMoveMonitor::LogTextOf(TElTreeItem* row)
{
    QVSingleMoveHandler* job = jobOfRow(row);
    return job != nullptr ? job->GetOutput() : TQVString("DICOM Move ist schon beendet.");
}

void TMoveMonitor::ElTree1DblClick(QObject*)
{
    TElTreeItem* row = ElTree1->Selected();
    if (row == nullptr)
        return;
    const TQVString text = LogTextOf(row);
    // Owned by the monitor: every double click makes another one.
    auto* logger = new TMoveLogger(this);
    logger->ElMemo1->clear();
    logger->ElMemo1->appendPlainText(QString::fromStdString(text));
    logger->Show();
}

void TMoveMonitor::btnLogClick(QObject*)
{
    TElTreeItem* row = ElTree1->Selected();
    if (row == nullptr || Application == nullptr)
        return;
    Application->MessageBox(LogTextOf(row), "Dicom Move", MB_OK);
}

void TMoveMonitor::FitButtonsToCaptions()
{
    // Room between a caption and its button's sides.
    constexpr int CaptionMargin = 12;
    // Between the two buttons, as designed.
    constexpr int ButtonGap = 23;
    const auto needed = [](TzColorBtn* button, int designed) {
        const int caption = button->fontMetrics().horizontalAdvance(QString::fromStdString(button->Caption()));
        return std::max(designed, caption + 2 * CaptionMargin);
    };
    const int height = std::max(DesignedButtonHeight, btnCancel->fontMetrics().height() + CaptionMargin);
    const int bottom = DesignedButtonTop + DesignedButtonHeight;
    // The right edge stays where the design has it, the clear button left
    // of the cancel button.
    const int cancelWidth = needed(btnCancel, DesignedCancelWidth);
    btnCancel->setGeometry(DesignedButtonsRight - cancelWidth, bottom - height, cancelWidth, height);
    const int clearWidth = needed(btnClear, DesignedClearWidth);
    btnClear->setGeometry(btnCancel->x() - ButtonGap - clearWidth, bottom - height, clearWidth, height);
}

void TMoveMonitor::showEvent(QShowEvent* event)
{
    // The text size may have changed since the form was made.
    FitButtonsToCaptions();
    TForm::showEvent(event);
}

void TMoveMonitor::btnHideClick(QObject*)
{
    Close();
}

void TMoveMonitor::FitColumnsToRows()
{
    const int32_t count = ElTree1->HeaderSectionCount();
    if (count <= 0)
        return;
    // A column's text is drawn 2 pixels in from each side, and the elision
    // measures in fractions of a pixel: one more keeps it whole.
    constexpr int32_t TextMargins = 5;
    // No column narrower than this, whatever it gives up.
    constexpr int32_t NarrowestColumn = 60;
    const QFontMetrics metrics(ElTree1->font());
    std::vector<int32_t> needed(static_cast<size_t>(count), 0);
    std::vector<int32_t> widths(static_cast<size_t>(count), 0);
    for (int32_t c = 0; c < count; ++c) {
        widths[size_t(c)] = size_t(c) < DesignedColumns.size() ? DesignedColumns[size_t(c)].second
                                                               : ElTree1->HeaderSectionWidth(c);
        needed[size_t(c)] = metrics.horizontalAdvance(QString::fromStdString(ElTree1->HeaderSectionText(c))) +
                            2 * TextMargins;
    }
    // The caption's column starts after the rows' indent.
    needed[0] += ElTree1->TextCellLeft(0);
    for (int32_t i = 0; i < ElTree1->Items().RootCount(); ++i) {
        TElTreeItem* row = ElTree1->Items().RootItem(i);
        for (int32_t c = 0; c < count; ++c) {
            const TQVString text = c == 0 ? row->Text() : row->ColumnText(size_t(c - 1));
            const int32_t width = metrics.horizontalAdvance(QString::fromStdString(text)) + TextMargins +
                                  (c == 0 ? ElTree1->TextCellLeft(0) : 0);
            needed[size_t(c)] = std::max(needed[size_t(c)], width);
        }
    }
    // The tree's inside, less the scroll bar where the rows need one.
    int32_t available =
        ElTree1->maximumViewportSize().width() -
        (ElTree1->verticalScrollBar()->isVisible() ? ElTree1->verticalScrollBar()->width() : 0);
    // Each column its need, at least its designed width; then the room
    // given back by the columns that need less than their width, down to
    // their need, from the last column leftwards.
    int32_t total = 0;
    for (int32_t c = 0; c < count; ++c) {
        widths[size_t(c)] = std::max(widths[size_t(c)], needed[size_t(c)]);
        total += widths[size_t(c)];
    }
    // Too narrow for its rows (the program's text is larger than the
    // design's): the window grows, about its middle and within its screen,
    // before a column gives up width. It never shrinks again.
    if (total > available) {
        const QScreen* shown = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
        const QRect room = shown != nullptr ? shown->availableGeometry() : QRect();
        int32_t grow = total - available;
        if (room.isValid())
            grow = std::min(grow, std::max(0, room.width() - width()));
        if (grow > 0) {
            QRect grown(geometry().x() - grow / 2, geometry().y(), width() + grow, height());
            if (room.isValid())
                grown.moveLeft(
                    std::clamp(grown.left(), room.left(), std::max(room.left(), room.right() + 1 - grown.width())));
            setFixedSize(grown.size());
            move(grown.topLeft());
            ElTree1->resize(ElTree1->width() + grow, ElTree1->height());
            for (QWidget* button : {static_cast<QWidget*>(btnClear), static_cast<QWidget*>(btnCancel)})
                button->move(button->x() + grow, button->y());
            available += grow;
        }
    }
    for (int32_t c = 0; c < count && total > available; ++c) {
        const int32_t floor = std::max(NarrowestColumn, std::min(needed[size_t(c)], widths[size_t(c)]));
        const int32_t given = std::min(widths[size_t(c)] - floor, total - available);
        if (given > 0) {
            widths[size_t(c)] -= given;
            total -= given;
        }
    }
    // Still too wide: the widest columns give up what is left, their texts
    // end in an ellipsis and their hints hold them whole.
    while (total > available) {
        const auto widest = std::max_element(widths.begin(), widths.end());
        if (*widest <= NarrowestColumn)
            break;
        const int32_t given = std::min(*widest - NarrowestColumn, std::max(1, (total - available) / count));
        *widest -= given;
        total -= given;
    }
    for (int32_t c = 0; c < count; ++c)
        if (ElTree1->HeaderSectionWidth(c) != widths[size_t(c)])
            ElTree1->SetHeaderSectionWidth(c, widths[size_t(c)]);
}

void TMoveMonitor::ElTree1ItemPostDraw(TElTree*, TElRowCanvas& canvas, const QRect& rect, TElTreeItem* item)
{
    if (item == nullptr || item != ElTree1->ItemFocused())
        return;
    QPainter painter(&canvas.Image);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::NoBrush);
    // The rectangle's right and bottom edge lie inside the row.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
}
