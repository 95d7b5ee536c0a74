/*
 * Builds a borderless tool window of 612 by 155 pixels in which the gauge and the labels stand at
 * hand-set pixel positions, with no layout. One helper gives the labels their common look.
 * SetUpdateLabel later changes a text together with its hint; the constructor sets the hints of
 * the starting texts itself. The window is registered once everything in it exists, and forgotten
 * on destruction.
 */
#include "UpdateForm.h"

#include "TVistaOptik.h"
#include "ToolFormWindow.h"
#include "TzGauge.h"

namespace
{

constexpr int32_t UpdateFormWidth = 612;
constexpr int32_t UpdateFormHeight = 155;
// The skin's colour of the gauge, a Windows colour value (blue, green, red
// from the high byte down).
constexpr uint32_t UpdateGaugeColour = 10982219;

// With autoSize the label keeps only the position of place and takes the size of its text; without
// it the whole rectangle stays, as for Label3 and Label5, whose "..." gives way to longer texts.
QLabel* updateFormLabel(QWidget* parent, const char* name, const char* caption, QRect place, bool autoSize)
{
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(colours);
    // Transparent: the skin's background shows through.
    label->setAutoFillBackground(false);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setGeometry(place);
    if (autoSize)
        label->adjustSize();
    return label;
}

} // namespace

void SetUpdateLabel(QLabel* label, const TQVString& text)
{
    // A null label is passed over, so nothing is set.
    if (label == nullptr)
        return;
    label->setText(QString::fromStdString(text));
    label->setToolTip(label->text());
}

TUpdateForm_::TUpdateForm_() : TForm(nullptr)
{
    setObjectName(QStringLiteral("UpdateForm_"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    resize(UpdateFormWidth, UpdateFormHeight);
    SetCaption("Devodir Update");
    Skin = new TVistaOptik(this, 910, false, false, false, false, false, 0, 0);

    Label1 = updateFormLabel(this, "Label1", "Herunterladen der Dateien", {17, 36, 300, 16}, true);
    gau_Update = new TzGauge(this);
    gau_Update->setObjectName(QStringLiteral("gau_Update"));
    gau_Update->setGeometry(17, 56, 578, 24);
    gau_Update->SetBarColor(Qt::white);
    gau_Update->SetCaption("0%%");
    // The lowest byte is red, so the value is taken apart from the bottom: 10982219 is 0xA7934B,
    // which gives red 75, green 147, blue 167.
    gau_Update->SetColor(QColor(int(UpdateGaugeColour & 0xFF), int((UpdateGaugeColour >> 8) & 0xFF),
                                int((UpdateGaugeColour >> 16) & 0xFF)));
    QFont gaugeFont(QStringLiteral("Tahoma"));
    gaugeFont.setPixelSize(11);
    gau_Update->setFont(gaugeFont);
    Label2 = updateFormLabel(this, "Label2", "Von:", {17, 94, 40, 16}, true);
    Label3 = updateFormLabel(this, "Label3", "...", {64, 94, 386, 16}, false);
    Label4 = updateFormLabel(this, "Label4", "Nach:", {17, 118, 40, 16}, true);
    Label5 = updateFormLabel(this, "Label5", "...", {64, 118, 386, 16}, false);
    for (QLabel* label : {Label1, Label2, Label3, Label4, Label5})
        label->setToolTip(label->text());

    m_handle = RegisterToolFormWindow(this, "TUpdateForm_", nullptr);
}

TUpdateForm_::~TUpdateForm_()
{
    ForgetToolFormWindow(this);
}
