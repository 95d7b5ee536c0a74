/*
 * Lists values of each image in the active viewer's series and can simulate a lost server
 * connection at intervals. The constructor creates and connects the controls, then hides all but
 * the bottom panel. For the list, btnSaveMammoClick gets the viewer and its store through the
 * AnnotationCalls hooks and appends one SeriesValueLine per image to ElMemo1. For the reconnects,
 * zColorBtn2Click switches restartTimer, Edit1Change sets its interval, and each tick marks the
 * server for reconnection and reports the loss.
 */
#include "TMeasurement.h"

#include "AnnotationViewer.h"
#include "QVNumberText.h"
#include "QVIODServer.h"
#include "QVTextHelpers.h"
#include "TDataMan.h"
#include "TElMemo.h"
#include "TElPageControl.h"
#include "TImage.h"
#include "TPanel.h"
#include "TTimer.h"
#include "TVistaOptik.h"
#include "TzColorBtn.h"
#include "ToolFormWindow.h"
#include "VclControls.h"

#include <QFont>

#include <algorithm>
#include <cstdint>
#include <initializer_list>

TMeasurement* Measurement = nullptr;

namespace {

constexpr int MeasurementClientWidth = 1140;
constexpr int MeasurementClientHeight = 692;
constexpr int32_t MeasurementSkinIcon = 910;
// In milliseconds, and equal to the start text "5" of Edit1 in seconds. That text never passes
// through Edit1Change, so the two have to be kept in step by hand.
constexpr uint32_t RestartIntervalAtStart = 5000;

TzColorBtn* makeMeasurementButton(QWidget* parent, const char* name, const char* caption, int x, int y,
                                  int width)
{
    auto* button = new TzColorBtn(parent);
    button->setObjectName(name);
    button->SetCaption(caption);
    button->setGeometry(x, y, width, 30);
    return button;
}

TEdit* makeMeasurementEdit(QWidget* parent, const char* name, const char* text, int x, int y)
{
    auto* edit = new TEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(x, y, 60, 24);
    edit->SetText(text);
    return edit;
}

} // namespace

TMeasurement::TMeasurement(QWidget*) : TForm(nullptr)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setFixedSize(MeasurementClientWidth, MeasurementClientHeight);
    SetCaption("Measurement");

    Panel1 = new TPanel(this);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(16, 40, 560, 560);
    // A child of Panel1, so hiding the panel at the end of the constructor hides the image as
    // well.
    ImgPreview = new TImage(Panel1);
    ImgPreview->setObjectName("ImgPreview");
    ImgPreview->setGeometry(0, 0, 560, 560);
    ImgPreview->Stretch = true;
    ImgPreview->setCursor(Qt::CrossCursor);

    btnSaveMammo = makeMeasurementButton(this, "btnSaveMammo", "Speichern", 592, 40, 120);
    btnSaveMammo->OnClick = [this] { btnSaveMammoClick(btnSaveMammo); };
    zColorBtn1 = makeMeasurementButton(this, "zColorBtn1", "Serien Details", 724, 40, 120);
    // Both buttons run the same handler, which ignores its sender, so either one appends the list.
    zColorBtn1->OnClick = [this] { btnSaveMammoClick(zColorBtn1); };
    edPath = makeMeasurementEdit(this, "edPath", "2", 856, 43);

    ElMemo1 = new TElMemo(this);
    ElMemo1->setObjectName("ElMemo1");
    ElMemo1->setGeometry(592, 80, 532, 330);
    ElMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    ElMemo1->SetFontColor(QColor(255, 0, 0));

    zColorBtn2 = makeMeasurementButton(this, "zColorBtn2", "Timer Start", 592, 420, 120);
    zColorBtn2->OnClick = [this] { zColorBtn2Click(zColorBtn2); };
    Edit1 = makeMeasurementEdit(this, "Edit1", "5", 724, 423);

    TabControl1 = new TElPageControl(this);
    TabControl1->setObjectName("TabControl1");
    TabControl1->setGeometry(592, 460, 532, 160);
    TabControl1->AddPage("Übersicht");
    TabControl1->AddPage("Protokoll");
    ElMemo2 = new TElMemo(TabControl1->Pages(0));
    ElMemo2->setObjectName("ElMemo2");
    ElMemo2->setGeometry(4, 4, 520, 120);

    BottomPanel = new TPanel(this);
    BottomPanel->setObjectName("BottomPanel");
    BottomPanel->setGeometry(0, MeasurementClientHeight - 32, MeasurementClientWidth, 32);

    restartTimer = new TTimer(this);
    // Stays off until zColorBtn2Click switches it on, so building the form causes no reconnects.
    restartTimer->SetEnabled(false);
    restartTimer->SetInterval(RestartIntervalAtStart);
    restartTimer->OnTimer = [this] { restartTimerTimer(restartTimer); };
    // Connected after the start text is in, so that it does not count as a
    // change.
    Edit1->OnChange = [this] { Edit1Change(Edit1); };

    auto* skin = new TVistaOptik(this, MeasurementSkinIcon, false, false, false, false, false, 0, 0);
    skin->ThemePanel(BottomPanel);
    skin->ThemeColorButton(btnSaveMammo);
    skin->ThemeColorButton(zColorBtn1);
    skin->ThemeColorButton(zColorBtn2);
    skin->ThemeMemo(ElMemo1, 1);
    skin->ThemeMemo(ElMemo2, 1);
    skin->ThemePageControl(TabControl1);
    // The form's own face over the skin's.
    QFont face(QStringLiteral("DejaVu Sans"));
    face.setPixelSize(11);
    setFont(face);
    // The value lines in a fixed-pitch face, bold and red, 13 pixels high.
    QFont mono(QStringLiteral("Liberation Mono"));
    mono.setStyleHint(QFont::TypeWriter);
    mono.setBold(true);
    mono.setPixelSize(13);
    ElMemo1->setFont(mono);
    // Set again because ThemeMemo has run since the first time; the lines stay red whatever colour
    // the skin gave the memo.
    ElMemo1->SetFontColor(QColor(255, 0, 0));

    // Nothing in the program shows these; the bottom panel alone stays.
    for (QWidget* control : std::initializer_list<QWidget*>{Panel1, btnSaveMammo, zColorBtn1, edPath, ElMemo1,
                                                            zColorBtn2, Edit1, TabControl1})
        control->hide();

    m_handle = RegisterToolFormWindow(this, "TMeasurement", nullptr);
}

TMeasurement::~TMeasurement()
{
    // Takes back the registration made at the end of the constructor, so that it does not outlive
    // the form.
    ForgetToolFormWindow(this);
    if (Measurement == this)
        Measurement = nullptr;
}

QString TMeasurement::SeriesValueLine(TDataMan& store, int32_t series, int32_t image)
{
    // No record for the image gives an empty string, which the caller takes as a sign to add no
    // line.
    const DataChange* change = store.HasDataChange(series, image);
    if (change == nullptr)
        return QString();
    std::string line = qvnum::intText(image);
    // Pads the number to three places: 7 becomes "  7", while 1000 stays as it is. The test is
    // needed because 3 - line.size() is unsigned and would wrap for longer numbers.
    if (line.size() < 3)
        line.insert(0, 3 - line.size(), ' ');
    line += "    ";
    // The values follow one another without a separator: 1, 0 and -1 would read "10-1".
    for (const int16_t value : change->Orientation)
        line += qvnum::intText(value);
    line += "    Zoom:" + qvnum::generalText(change->ZoomOffset, 15);
    line += "   SZoom:" + qvnum::generalText(change->FitPercent, 15);
    line += "    ";
    // Only frame 0 is looked at. A missing or unallocated bitmap adds a note, and the line is
    // still returned with its other values.
    const BITMAPHANDLE* bitmap = store.GetLeadBitmap(series, image, 0);
    if (bitmap == nullptr || !bitmap->IsAllocated())
        line += "No Bitmap   ";
    return QString::fromStdString(line);
}

void TMeasurement::btnSaveMammoClick(QObject*)
{
    // The hook may be unset and may return null; either way store ends up null and the test below
    // stops the handler.
    IAnnotationViewer* viewer = AnnotationCalls.ActiveViewer ? AnnotationCalls.ActiveViewer() : nullptr;
    TDataMan* store = viewer != nullptr ? viewer->AnnotationStore() : nullptr;
    // The store is tested first because a non-null store implies a non-null viewer, which the
    // later conditions dereference.
    if (store == nullptr || !viewer->AnnotationViewerShown() ||
        !store->IsSeriesLoaded(viewer->AnnotatedSeries()))
        return;
    const int32_t series = viewer->AnnotatedSeries();
    const SerieBilder* record = store->HasSerieBilder(series);
    if (record == nullptr)
        return;
    // Images count from 1 up to and including ImageCount. Lines are appended without clearing the
    // memo, so a second click adds the list again.
    for (int32_t image = 1; image <= record->ImageCount; ++image) {
        const QString line = SeriesValueLine(*store, series, image);
        if (!line.isEmpty())
            ElMemo1->appendPlainText(line);
    }
}

void TMeasurement::zColorBtn2Click(QObject*)
{
    // One button both starts and stops the timer; the interval set through Edit1 is left as it is.
    restartTimer->SetEnabled(!restartTimer->Enabled());
}

void TMeasurement::restartTimerTimer(QObject*)
{
    QVIODServer* server = AnnotationCalls.DefaultServer ? AnnotationCalls.DefaultServer() : nullptr;
    if (server == nullptr)
        return;
    // Set before the loss is reported, so whatever the report starts already finds the flag
    // raised.
    server->reconnect = true;
    // The controller form starts its connection check as after a real loss.
    if (AnnotationCalls.ReportConnectionLost)
        AnnotationCalls.ReportConnectionLost();
}

void TMeasurement::Edit1Change(QObject*)
{
    // Zero or a negative number leaves the previous interval in force, so clearing the field does
    // not make the timer run without pause. The product is formed in 64 bits and capped: 5 gives
    // 5000 ms, while 5000000 would give 5000000000 and becomes 4294967295.
    const int32_t seconds = QVAtoi(Edit1->Text());
    if (seconds > 0)
        restartTimer->SetInterval(
            static_cast<uint32_t>(std::min<uint64_t>(uint64_t(seconds) * 1000u, UINT32_MAX)));
}

void TMeasurement::Image1MouseMove(QObject*) {}

void TMeasurement::Image3MouseDown(QObject*) {}

void TMeasurement::Image3MouseUp(QObject*) {}

void TMeasurement::Image2MouseMove(QObject*) {}
