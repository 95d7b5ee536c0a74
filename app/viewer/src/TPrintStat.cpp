/*
 * Builds the fixed-size, borderless print progress window with a white status text, a gauge and a
 * skin. The constructor does all the work; later progress is written through the public
 * lbPrintStatus and GAU_COMPL pointers.
 */
#include "TPrintStat.h"

#include "PopupControls.h"
#include "TVistaOptik.h"
#include "ToolFormWindow.h"
#include "TzGauge.h"

#include <QLabel>

TPrintStat* PrintStat = nullptr;

namespace {

constexpr int32_t PrintStatWidth = 414;
constexpr int32_t PrintStatHeight = 130;
constexpr int32_t PrintStatSkin = 310;
constexpr COLORREF GaugeAccent = 10982219;

} // namespace

// The owner argument is ignored: the form has no parent widget, so no other widget frees it. The
// label is made with the form as its parent and is freed with it.
TPrintStat::TPrintStat(QWidget*) : TForm(nullptr)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setFixedSize(PrintStatWidth, PrintStatHeight);
    SetCaption("Druck Status");

    lbPrintStatus = new QLabel(QString::fromUtf8("Druck Fortschritt:"), this);
    lbPrintStatus->setObjectName("lbPrintStatus");
    lbPrintStatus->setGeometry(16, 40, 380, 20);
    QPalette textPalette = lbPrintStatus->palette();
    textPalette.setColor(QPalette::WindowText, Qt::white);
    lbPrintStatus->setPalette(textPalette);

    GAU_COMPL = new TzGauge(this);
    GAU_COMPL->setObjectName("GAU_COMPL");
    GAU_COMPL->setGeometry(16, 70, 380, 24);
    GAU_COMPL->SetBarColor(Qt::white);
    GAU_COMPL->SetCaption("0%%");

    Skin = new TVistaOptik(this, PrintStatSkin, false, false, false, false, false, 0, 0);
    GAU_COMPL->SetColor(ColourOfRef(GaugeAccent));
    m_handle = RegisterToolFormWindow(this, "TPrintStat", nullptr);
}
