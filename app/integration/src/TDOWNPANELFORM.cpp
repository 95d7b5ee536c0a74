/*
 * Builds the download manager window in code and wires its buttons. Two local helpers give the
 * captions and bars one look; the constructor places them, hands the buttons to the skin and
 * registers the finished window, and the destructor takes it out of the register again. The stop
 * button reaches the download thread through PortalDownloadThread, while the copy and clear
 * buttons work on the log in ElMemo1 alone.
 */
#include "TDOWNPANELFORM.h"

#include "QVLanguage.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TDcmDownLoadThread.h"
#include "TElMemo.h"
#include "TVistaOptik.h"
#include "TzColorBtn.h"
#include "TzGauge.h"
#include "ToolFormWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>

#include <chrono>
#include <thread>

namespace {

// The children sit at fixed positions, so both sizes must change with them. The bars and the log
// end at 24 + 681 = 705, which leaves the same 24 pixels on the right as on the left.
constexpr int32_t DownPanelWidth = 729;
constexpr int32_t DownPanelHeight = 521;

// A textId of 0 marks a caption without a translation, as the value labels use it. For other ids
// the built-in caption stays when the text table has nothing.
QLabel* downPanelLabel(QWidget* parent, const char* name, const char* caption, int32_t textId, QRect place,
                       Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    TQVString text = caption;
    if (textId != 0) {
        const TQVString table = GetUiText(textId);
        if (!table.empty())
            text = table;
    }
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont font(QStringLiteral("Tahoma"));
    // Pixels rather than points, so that the text keeps fitting the fixed rectangles at other
    // screen resolutions.
    font.setPixelSize(13);
    font.setBold(true);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(colours);
    label->setAlignment(alignment);
    label->setGeometry(place);
    return label;
}

TzGauge* downPanelGauge(QWidget* parent, const char* name, QRect place)
{
    auto* gauge = new TzGauge(parent);
    gauge->setObjectName(QString::fromLatin1(name));
    gauge->SetBarColor(Qt::white);
    gauge->SetCaption("0%%");
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    font.setBold(true);
    gauge->setFont(font);
    gauge->setGeometry(place);
    return gauge;
}

// The hourglass for the extent of a scope, the cursor before it afterwards.
class DownPanelHourglass
{
public:
    DownPanelHourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~DownPanelHourglass() { QApplication::restoreOverrideCursor(); }
    // Qt keeps override cursors on a stack and each set needs one restore; a copy would restore
    // twice.
    DownPanelHourglass(const DownPanelHourglass&) = delete;
    DownPanelHourglass& operator=(const DownPanelHourglass&) = delete;
};

} // namespace

TDOWNPANELFORM::TDOWNPANELFORM(QWidget* /*owner*/) : TForm(nullptr)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    resize(DownPanelWidth, DownPanelHeight);
    SetCaption("Download Manager");
    Skin = new TVistaOptik(this, 1280, false, false, false, false, false, 0, 0);

    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    Label73 = downPanelLabel(this, "Label73", "Aktuelle Geschwindigkeit:", 1020, {24, 48, 260, 20});
    // The value column ends at 290 + 160 = 450, the edge the stop button also meets with 370 + 80.
    DOWN_SPEED = downPanelLabel(this, "DOWN_SPEED", "0 KB/s", 0, {290, 48, 160, 20}, right);
    Label63 = downPanelLabel(this, "Label63", "Rest Download Zeit:", 1021, {24, 72, 260, 20});
    DOWNLOAD_REMAIN = downPanelLabel(this, "DOWNLOAD_REMAIN", "0 sec", 0, {290, 72, 160, 20}, right);
    Label66 = downPanelLabel(this, "Label66", "Aktuelle Datei:", 1022, {24, 96, 260, 20});
    DOWNLOAD_OF = downPanelLabel(this, "DOWNLOAD_OF", "0 von 0", 0, {290, 96, 160, 20}, right);
    Label65 = downPanelLabel(this, "Label65", "Downloads in Warteschleife:", 1023, {24, 120, 260, 20});
    DOWNLOAD_QUEUE = downPanelLabel(this, "DOWNLOAD_QUEUE", "0", 0, {290, 120, 160, 20}, right);
    Label50 = downPanelLabel(this, "Label50", "Aktuellen Download abbrechen:", 1024, {24, 150, 260, 20});
    zNWColorBtn2 = new TzColorBtn(this);
    zNWColorBtn2->setObjectName("zNWColorBtn2");
    zNWColorBtn2->SetCaption("Stopp");
    zNWColorBtn2->setGeometry(370, 144, 80, 30);
    QFont buttonFont(QStringLiteral("Tahoma"));
    buttonFont.setPixelSize(13);
    buttonFont.setBold(true);
    zNWColorBtn2->setFont(buttonFont);

    Label1 = downPanelLabel(this, "Label1", "Aktuelle Datei:", 1025, {24, 186, 300, 20});
    GAU_FILE = downPanelGauge(this, "GAU_FILE", {24, 208, 681, 22});
    Label2 = downPanelLabel(this, "Label2", "Gesamter Download:", 1026, {24, 238, 300, 20});
    GAU_COMPL = downPanelGauge(this, "GAU_COMPL", {24, 260, 681, 22});

    ElMemo1 = new TElMemo(this);
    ElMemo1->setObjectName("ElMemo1");
    ElMemo1->setGeometry(24, 294, 681, 168);
    ElMemo1->setReadOnly(true);
    ElMemo1->SetColor(QColor(72, 128, 133));
    ElMemo1->SetFontColor(Qt::white);
    // A fixed-pitch font keeps columns in the status lines aligned.
    QFont mono(QStringLiteral("Liberation Mono"));
    // Zero or less leaves the font at its default size.
    if (DefaultFontSize > 0)
        mono.setPointSize(DefaultFontSize);
    ElMemo1->setFont(mono);

    btnClear = new TzColorBtn(this);
    btnClear->setObjectName("btnClear");
    // The German word stands in when the text table has no entry; the copy button does the same.
    btnClear->SetCaption(GetUiText(1027).empty() ? TQVString("Leeren") : GetUiText(1027));
    btnClear->setGeometry(445, 474, 125, 34);
    btnCopy = new TzColorBtn(this);
    btnCopy->setObjectName("btnCopy");
    btnCopy->SetCaption(GetUiText(1028).empty() ? TQVString("Kopieren") : GetUiText(1028));
    btnCopy->setGeometry(580, 474, 125, 34);

    // Hidden: the portal's index download writes its status into the first;
    // the others are never updated.
    DOWNLOAD_STATUS = downPanelLabel(this, "DOWNLOAD_STATUS", "Status", 0, {24, 480, 200, 20});
    // This label and the three widgets after it share the strip left of the buttons, so they would
    // overlap if they were shown.
    DOWNLOAD_STATUS->hide();
    DOWN_STATUS = downPanelLabel(this, "DOWN_STATUS", "Status", 0, {24, 480, 200, 20});
    DOWN_STATUS->hide();
    PRO_FILE = downPanelGauge(this, "PRO_FILE", {24, 480, 200, 10});
    PRO_FILE->hide();
    PRO_COMPLETE = downPanelGauge(this, "PRO_COMPLETE", {24, 490, 200, 10});
    PRO_COMPLETE->hide();

    Skin->CreateResizeBorders();
    // The skin is given the buttons themselves, so these calls must follow their creation.
    Skin->ThemeColorButton(btnClear);
    Skin->ThemeColorButton(btnCopy);

    // The handlers hold a bare this, which works because the buttons are children of the form and
    // go with it.
    zNWColorBtn2->OnClick = [this] { zNWColorBtn2Click(zNWColorBtn2); };
    btnCopy->OnClick = [this] { btnCopyClick(btnCopy); };
    btnClear->OnClick = [this] { btnClearClick(btnClear); };

    // Comes last, so the window is registered only once its widgets exist.
    m_handle = RegisterToolFormWindow(this, "TDOWNPANELFORM", nullptr);
}

TDOWNPANELFORM::~TDOWNPANELFORM()
{
    // Pairs with the registration in the constructor; without it the register would keep a pointer
    // to a destroyed window.
    ForgetToolFormWindow(this);
}

void TDOWNPANELFORM::zNWColorBtn2Click(QObject*)
{
    // The thread pointer is null until the portal thread has been started. Cancel() only raises
    // flags, so the click does not wait for the transfer to end. No exception may leave the click
    // handler.
    try {
        if (PortalDownloadThread != nullptr)
            PortalDownloadThread->Cancel();
    } catch (...) {
    }
}

void TDOWNPANELFORM::btnCopyClick(QObject*)
{
    // Declared first, so the cursor comes back on every way out, exceptions included.
    DownPanelHourglass busy;
    // Lets waiting events be handled before the pause below blocks the window for 100 ms.
    if (Application != nullptr)
        Application->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Takes the whole log as plain text, whatever is selected.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(ElMemo1->toPlainText());
}

void TDOWNPANELFORM::btnClearClick(QObject*)
{
    // Empties only the display; queued and running downloads go on.
    ElMemo1->SetText("");
}
