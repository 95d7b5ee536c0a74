// The post-draw routine of the study trees: series rows with their
// thumbnail, texts and status icons, study rows with modality, two lines,
// archive state and frames; and the retry timers of thumbnails that have not
// arrived from the server yet.

#include "TNavigationForm.h"

#include "GlobalMemory.h"
#include "GuardedCall.h"
#include "LayoutMetrics.h"
#include "NavigationRowPainter.h"
#include "QVIODServer.h"
#include "QVIconImporter.h"
#include "QVLanguage.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "SkinCalls.h"
#include "StudyItemViews.h"
#include "StudyTreeInternal.h"
#include "TElGraphicButton.h"
#include "TElTree.h"
#include "TItemData.h"
#include "TTimer.h"

#include <QByteArray>
#include <QComboBox>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

int32_t LoadPositionWidth = 0;

namespace {

const QColor RowSkinHighlight(SkinHighlightRed, SkinHighlightGreen, SkinHighlightBlue);
const QColor FramePen(75, 175, 197);
// Least room between a study line's text and the right column's text.
constexpr int32_t RightColumnGap = 8;
// Room at a row's right edge: the frame ends this far before the tree's
// right edge, a study row's right column a little further.
constexpr int32_t FrameRoom = 20;
constexpr int32_t RightColumnRoom = 22;

// The room a mark at a row's right takes from its left edge to the tree's
// right edge: the eye and the other marks stand left of the layout mark.
int32_t MarkRoom(const QImage& mark)
{
    return LoadPositionWidth + 30 + mark.width() + 1;
}
int32_t LayoutMarkRoom(const QImage& layout)
{
    return FrameRoom + layout.width() + 1;
}

// Where a row is drawn: the item's rectangle in the row picture and the
// tree's width.
struct RowPlace
{
    int32_t L;
    int32_t T;
    int32_t B;
    int32_t TW;
};

bool IsSeriesLike(TItemData* d)
{
    return d != nullptr && (d->IsSeries() || d->IsReport() || d->IsSR() || d->IsPR() || d->IsRTDose() ||
                            d->IsRTStruct() || d->IsRTPlan() || d->IsPDF());
}

// The glyph fitted on black into the cell picture, which becomes final.
void GlyphCell(TElCellStyle& style, const QImage& glyph)
{
    auto picture = std::make_unique<QImage>(NaviIconWidth, NaviIconHeight, QImage::Format_RGB32);
    picture->fill(Qt::black);
    QImage fitted = glyph;
    SetSkinBitmapAlpha(fitted);
    if (!fitted.isNull()) {
        fitted = fitted.convertToFormat(QImage::Format_RGB32);
        QVIconImporter::FitBitmap(fitted, NaviIconWidth - 2 * NaviIconMargin, NaviIconHeight - 2 * NaviIconMargin);
        QPainter painter(picture.get());
        painter.drawImage(NaviIconMargin, NaviIconMargin, fitted);
    }
    style.SetPicture(std::move(picture));
    style.Tag = 1;
}

// The thumbnail bytes of the server's block as a bitmap; null when they are
// none.
QImage BitmapOfBlock(HGLOBAL block)
{
    const size_t size = GlobalSize(block);
    const void* bytes = GlobalLock(block);
    if (bytes == nullptr)
        return QImage();
    QImage image;
    image.loadFromData(static_cast<const uchar*>(bytes), static_cast<int>(std::min<size_t>(size, INT32_MAX)), "BMP");
    GlobalUnlock(block);
    return image;
}

// The path with every link resolved; empty when it leads nowhere.
std::string RealPath(const std::string& path)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

// The folder part of a path ("." without one).
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

bool TNavigationForm::readablePicture(const std::string& path)
{
    // The picture of "<folder>/Thumb/<file>.bmp" belongs to <folder>: its
    // pictures' folder, and the picture itself, may be links only inside it.
    const std::string pictures = FolderOf(path);
    const std::string owner = RealPath(FolderOf(pictures));
    const std::string real = RealPath(path);
    if (real.empty() || owner.empty())
        return true; // nothing there: the missing picture's glyph follows
    if (owner == "/" || (real.size() > owner.size() && real.compare(0, owner.size(), owner) == 0 &&
                         real[owner.size()] == '/'))
        return true;
    if (m_picturesLeftOut.insert(pictures).second)
        QV_LOG(QV_LOG_WARN, "Thumbnails: " << pictures << " leads out of " << owner
                                           << ": its pictures are not read");
    return false;
}

bool TNavigationForm::isServerTree(QObject* sender) const
{
    // The send dialog's tree counts while it shows the patient tree.
    if (sender == nullptr)
        return false;
    if (sender == ElTree1)
        return true;
    return NavigationCalls.SendDialogShowsPatientTree && NavigationCalls.SendDialogShowsPatientTree(sender);
}

void TNavigationForm::ElTree1ItemPostDraw(QObject* sender, TElRowCanvas& canvas, bool focusRect, const QRect& rect,
                                          TElTreeItem* item)
{
    ElTree1ItemPostDraw_(sender, canvas, focusRect, rect, item);
}

void TNavigationForm::ElTree1ItemPostDraw_(QObject* sender, TElRowCanvas& canvas, bool, const QRect& rect,
                                           TElTreeItem* item)
{
    static const GuardTexts texts{"Post Draw Exception: ", "Post Draw Exception: ", "Post Draw Exception unknown"};
    GuardedCall(texts, [&] {
        // 1. Only items with a record on a tree.
        auto* tree = dynamic_cast<TElTree*>(sender);
        TItemData* data = studytree::RecordOf(item);
        // The rows show which series the viewers show: that is the
        // controller form's to tell.
        if (data == nullptr || tree == nullptr || !NavigationCalls.ShownSeriesText)
            return;
        const RowPlace at{rect.left(), rect.top(), rect.top() + rect.height(), tree->width()};
        const bool focused = tree->ItemFocused() == item;
        NavigationRowPainter row(canvas.Image);
        row.SetTextColor(canvas.TextColor);

        // 2. A focused patient row is framed.
        if (studytree::IsPatientItem(data) && focused)
            row.Frame(at.L, at.T, at.TW - FrameRoom, at.B, Qt::white);

        // 3. Series-like rows and study rows.
        if (IsSeriesLike(data)) {
            // 4. The thumbnail cell.
            TElCellStyle* style = item->Styles(0);
            if (style == nullptr)
                return;
            if (style->Tag != 1 && !canvas.Measuring) {
                if (style->Picture() == nullptr) {
                    auto picture = std::make_unique<QImage>(NaviIconWidth, NaviIconHeight, QImage::Format_RGB32);
                    picture->fill(Qt::black);
                    style->SetPicture(std::move(picture));
                }
                const TQVString path = studytree::GetThumbnailPathText(data);
                if (path.empty() || studytree::IsSRItem(data) || studytree::IsPDFItem(data) ||
                    studytree::IsPRItem(data)) {
                    const TElGraphicButton* glyph = studytree::IsReportItem(data) ? btnReport
                                                    : studytree::IsSRItem(data)   ? btnSR
                                                    : studytree::IsPRItem(data)   ? btnPR
                                                    : studytree::IsPDFItem(data)  ? btnPDF
                                                    : isServerTree(sender)        ? btnNoThumb
                                                                                  : btnNoThumbCD;
                    GlyphCell(*style, GlyphOf(glyph));
                } else if (isServerTree(sender)) {
                    QVIODServer* server = GetIODServerCall ? GetIODServerCall("DATA", data->GetServerName()) : nullptr;
                    if (server == nullptr || server->controlConnection == nullptr || server->dataConnection == nullptr)
                        return; // stays unpainted until the connections exist
                    if (!data->IsThumbnailRequested()) {
                        if (server->dataConnection->getFile(path, false) == nullptr) {
                            server->controlConnection->addFile(path);
                            data->SetThumbnailRequested(1);
                        }
                    }
                    HGLOBAL block = server->dataConnection->getFile(path, false);
                    if (block == nullptr) {
                        style->Picture()->fill(Qt::black);
                        armThumbnailRetry(tree, item);
                    } else if (IsGlobalMarker(block)) {
                        GlyphCell(*style, GlyphOf(btnNoThumb));
                    } else {
                        QImage bitmap = BitmapOfBlock(block);
                        if (bitmap.isNull()) {
                            // Asking again brings the same bytes: the glyph is final.
                            QV_LOG(QV_LOG_WARN, "Thumbnail is no bitmap: " << path);
                            GlyphCell(*style, GlyphOf(btnNoThumb));
                        } else {
                            style->SetPicture(std::make_unique<QImage>(bitmap.convertToFormat(QImage::Format_RGB32)));
                            style->Tag = 1;
                        }
                    }
                } else {
                    style->Tag = 1;
                    QImage bitmap;
                    if (QFileInfo(QString::fromStdString(path)).isFile() && readablePicture(path))
                        bitmap.load(QString::fromStdString(path), "BMP");
                    if (!bitmap.isNull())
                        style->SetPicture(std::make_unique<QImage>(bitmap.convertToFormat(QImage::Format_RGB32)));
                    else
                        GlyphCell(*style, GlyphOf(btnNoThumbCD));
                }
            }

            // 5. The thumbnail.
            row.SetFont(row.MakeFont(DefaultFontSize + TreeSmallFontSizeDiff, 100));
            if (style->Picture() != nullptr) {
                QImage thumbnail = *style->Picture();
                QVIconImporter::FitBitmap(thumbnail, NaviIconWidth, NaviIconHeight);
                row.DrawImage(at.L, at.T, thumbnail);
            }

            // 6. Icons at the right edge, centred on the series row height;
            // the texts end before the room the leftmost takes.
            const auto iconTop = [&](const QImage& glyph) { return at.T + (NaviRowHeight - glyph.height()) / 2 + 1; };
            int32_t marksRoom = FrameRoom;
            const auto mark = [&](const QImage& glyph, int32_t room) {
                row.BlendGlyph(at.TW - room, iconTop(glyph), glyph);
                marksRoom = std::max(marksRoom, room);
            };
            if (ShowLoadPosition && MonitorLayoutBitmapCall) {
                if (std::unique_ptr<QImage> layout = MonitorLayoutBitmapCall(item)) {
                    LoadPositionWidth = layout->width();
                    mark(*layout, LayoutMarkRoom(*layout));
                }
            }
            const QImage eye = GlyphOf(btnEye);
            if (ShowAlreadyLoadedSeries && !DiscMode && studytree::IsLoadedItem(data))
                mark(eye, MarkRoom(eye));
            if (data->IsEmpty()) {
                const QImage failed = GlyphOf(btnFailed);
                mark(failed, MarkRoom(failed));
            }
            if ((data->HangingMatched || data->HangingPlaced) && ShowUsedHanging) {
                const QImage hanging = GlyphOf(data->HangingMatched ? btnHangOK : btnHangNOK);
                mark(hanging, MarkRoom(hanging) + eye.width() + 2);
            }

            // 7. Texts beside the thumbnail.
            const int32_t x = at.L + NaviIconWidth + 5;
            const auto line = [&](int32_t y, const TQVString& text) {
                row.TextOut(x, y, text);
                canvas.WidthNeeded = std::max(canvas.WidthNeeded, x + row.TextWidth(text) + marksRoom);
            };
            if (studytree::IsSeriesItem(data)) {
                const int32_t step = NaviIconHeight / 3 - 2;
                TQVString first = GetUiText(662) + " #" + studytree::GetSeriesNumber(data);
                if (!data->GetServerName().empty())
                    first += "         [" + data->GetServerName() + "]";
                line(at.T + 4, first);
                line(at.T + step + 4, studytree::GetSeriesCaption(data));
                const int32_t count = studytree::GetItemImageCount(data);
                line(at.T + 2 * step + 4,
                     count == 1 ? "1 " + GetUiText(660) : std::to_string(count) + "  " + GetUiText(661));
            } else if (studytree::IsReportItem(data)) {
                const int32_t mid = NaviIconHeight / 2 - 5;
                line(at.T + 10, GetUiText(663) + " " + studytree::GetReportDate(data));
                const TQVString text = studytree::GetReportText(data);
                line(at.T + mid + 10, text.empty() ? GetUiText(664) + " " + studytree::GetReportFormat(data) : text);
            }

            // 8. A focused series row is framed.
            if (focused)
                row.Frame(at.L, at.T, at.TW - FrameRoom, at.B, Qt::white);
            return;
        }
        if (!studytree::IsStudyItem(data))
            return;

        // 10. The big font.
        const int32_t H = at.B - at.T;
        int32_t n2 = 0;
        row.SetFont(row.MakeFont(DefaultFontSize + TreeBigFontSizeDiff, 100, &n2));

        // 11. A study with shown series is highlighted.
        int32_t shown = 0;
        const TQVString shownText = NavigationCalls.ShownSeriesText(item, &shown);
        if (shown >= 1)
            row.Fill(at.L, at.T, at.TW - 21, at.B, RowSkinHighlight);

        // 13. The loaded eye when every series child is loaded.
        bool loaded = item->HasChildren();
        for (TElTreeItem* child = item->GetFirstChild(); child != nullptr && loaded; child = child->GetNextSibling()) {
            TItemData* childData = studytree::RecordOf(child);
            if (studytree::IsSeriesItem(childData) && !studytree::IsLoadedItem(childData))
                loaded = false;
        }
        // The lines end before the eye's room.
        int32_t eyeRoom = 0;
        if (loaded && ShowAlreadyLoadedStudy && !DiscMode) {
            const QImage eye2 = GlyphOf(btnEye2);
            eyeRoom = MarkRoom(eye2);
            row.BlendGlyph(at.TW - eyeRoom, at.T + (H - eye2.height()) / 2 + 1, eye2);
        }

        // 14. The modality; then the bold font.
        row.TextOut(at.L + 5, at.T + (H - n2) / 2 - 1, studytree::GetModality(data));
        int32_t n3 = 0;
        row.SetFont(row.MakeFont(DefaultFontSize + TreeSmallFontSizeDiff, 700, &n3));
        const int32_t q = (H - 2 * n3) / 4;

        // 16. The right column: archive state, or shown count and report
        // mark, right-aligned; 15. the two lines end before them.
        const int32_t x = at.L + NaviSeriesRowHeight + 5;
        const int32_t line0 = at.T + q;
        const int32_t line1 = at.T + 2 * q + n3;
        const int32_t right = at.TW - RightColumnRoom;
        const int32_t discStatus = data->GetDiscStatus();
        const int32_t discNumber = data->GetDiscNumber();
        TQVString right0;
        TQVString right1;
        if (data->IsOffline() || (discStatus == 200 && discNumber >= 1)) {
            if (discStatus == 200 && discNumber >= 1)
                right0 = "DISC_" + std::to_string(discNumber);
            else if (discStatus == 200)
                right0 = "Offline - No Backup";
            else if (data->IsRequested())
                right0 = "Angefordert";
            else
                right0 = "Offline";
        } else {
            right0 = shownText;
            right1 = studytree::GetReportMarkText(item);
        }
        // Where a line's text would run into the right column's text it is
        // cut short with an ellipsis: the two never cover each other. Whole
        // it needs the tree as wide as its text, the right column's text and
        // the eye's room after it.
        const auto studyLine = [&](int32_t y, const TQVString& text, const TQVString& rightText) {
            const int32_t room = rightText.empty() ? 0 : RightColumnRoom + row.TextWidth(rightText) + RightColumnGap;
            row.TextOut(x, y, text, room == 0 ? std::optional<int32_t>() : std::optional<int32_t>(at.TW - room));
            // One pixel more: the elision measures in fractions of one.
            canvas.WidthNeeded = std::max(canvas.WidthNeeded,
                                          x + row.TextWidth(text) + 1 + std::max({room, eyeRoom, RightColumnRoom}));
        };
        studyLine(line0, studytree::GetStudyDateLine(data), right0);
        studyLine(line1, " " + studytree::GetStudyDescriptionText(data), right1);
        if (!right0.empty())
            row.TextOutRight(right, line0, right0);
        if (!right1.empty())
            row.TextOutRight(right, line1, right1);

        // 17. Frames.
        row.Frame(at.L, at.T, at.TW - 19, at.B, FramePen);
        row.Frame(at.L, at.T, at.L + NaviSeriesRowHeight, at.B, FramePen);
        if (focused)
            row.Frame(at.L, at.T, at.TW - 19, at.B, Qt::white);
    });
}

// ---- thumbnail retries --------------------------------------------------------

void TNavigationForm::armThumbnailRetry(TElTree* tree, TElTreeItem* item)
{
    // One timer per item: a paint while one waits leaves it alone.
    if (m_retries.count(item) != 0)
        return;
    auto retry = std::make_unique<Retry>();
    auto* timer = new TTimer(this);
    timer->Tag = reinterpret_cast<intptr_t>(item);
    timer->SetInterval(RetryStartInterval);
    timer->OnTimer = [this, timer] { RetryThumbnail(timer); };
    timer->SetEnabled(true);
    retry->timer = timer;
    retry->tree = tree;
    m_retries.emplace(item, std::move(retry));
}

TTimer* TNavigationForm::ThumbnailRetryOf(TElTreeItem* item) const
{
    const auto it = m_retries.find(item);
    return it == m_retries.end() ? nullptr : it->second->timer.data();
}

void TNavigationForm::CancelThumbnailRetry(TElTreeItem* item)
{
    const auto it = m_retries.find(item);
    if (it == m_retries.end())
        return;
    if (TTimer* timer = it->second->timer) {
        timer->SetEnabled(false);
        // Possibly inside its own tick: freed once the tick has returned.
        timer->deleteLater();
    }
    m_retries.erase(it);
}

void TNavigationForm::RetryThumbnail(TTimer* sender)
{
    // 1. Only a pending retry of an item with a record.
    if (sender == nullptr)
        return;
    auto* item = reinterpret_cast<TElTreeItem*>(sender->Tag);
    const auto it = m_retries.find(item);
    if (it == m_retries.end() || it->second->timer != sender) {
        sender->SetEnabled(false);
        return;
    }
    Retry& retry = *it->second;
    QPointer<TElTree> tree = retry.tree;
    // A tree gone with its window took its rows along: the item is no
    // longer there to be read.
    if (tree.isNull()) {
        CancelThumbnailRetry(item);
        return;
    }
    try {
        TItemData* data = studytree::RecordOf(item);
        if (data == nullptr) {
            CancelThumbnailRetry(item);
            return;
        }
        // 2.-3. Nothing can be asked yet: wait longer each time.
        const TQVString path = data->GetThumbnailPath();
        QVIODServer* server = GetIODServerCall ? GetIODServerCall("DATA", "") : nullptr;
        if (server == nullptr || server->controlConnection == nullptr || server->dataConnection == nullptr ||
            path.empty()) {
            retry.interval = std::min(retry.interval * 2, RetryMaxInterval);
            sender->SetInterval(retry.interval);
            return;
        }
        // 4. Asking requests the file when it is missing.
        server->dataConnection->getFile(path, false);
    } catch (...) {
        // 6. Whatever failed, the retry ends; the next paint arms a new one.
    }
    // The item may have gone while the server was asked.
    const auto still = m_retries.find(item);
    if (still == m_retries.end() || still->second->timer != sender)
        return;
    // 5. The retry ends; the repaint shows the file or arms a new one.
    CancelThumbnailRetry(item);
    if (tree && item != nullptr && item->Tree() == tree.data())
        item->RedrawItem(true);
}
