#include "TDensityForm.h"

#include "LayoutMetrics.h"
#include "TVistaOptik.h"
#include "ToolFormWindow.h"

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

TDensityForm* DensityForm = nullptr;

namespace {

constexpr int DensityClientWidth = 403;
constexpr int DensityClientHeight = 276;

QLabel* makeDensityLabel(QWidget* parent, const char* name, const char* text, int x, int y, int width, int height,
                         Qt::Alignment alignment)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(name);
    label->setGeometry(x, y, width, height);
    label->setAlignment(alignment | Qt::AlignVCenter);
    // Transparent: the form's background shows through.
    label->setAutoFillBackground(false);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

} // namespace

TDensityForm::TDensityForm(QWidget*) : TForm(nullptr)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setFixedSize(DensityClientWidth, DensityClientHeight);
    SetCaption("Dichte Messung (Punkt)");

    // The skin comes first: its caption takes the top of the form and the
    // labels take its font, so the rows start below the caption and are as
    // high as a line of that font.
    new TVistaOptik(this, 610, false, false, false, false, false, 0, 0);
    const int rowHeight = std::max(24, QFontMetrics(font()).height());
    const int rowStep = std::max(44, rowHeight + 4);
    const int firstRow = SkinTitleSize + 8;

    const char* captions[] = {"Viewport X:", "Viewport Y:", "Bitmap X:", "Bitmap Y:", "Dichte:"};
    const char* captionNames[] = {"Label1", "Label2", "Label3", "Label4", "Label5"};
    const char* valueNames[] = {"labViewportX", "labViewportY", "labBitmapX", "labBitmapY", "labDensity"};
    QLabel** captionLabels[] = {&Label1, &Label2, &Label3, &Label4, &Label5};
    QLabel** valueLabels[] = {&labViewportX, &labViewportY, &labBitmapX, &labBitmapY, &labDensity};
    for (int i = 0; i < 5; ++i) {
        const int y = firstRow + i * rowStep;
        *captionLabels[i] =
            makeDensityLabel(this, captionNames[i], captions[i], 24, y, 160, rowHeight, Qt::AlignLeft);
        *valueLabels[i] = makeDensityLabel(this, valueNames[i], "N/A", 200, y, 179, rowHeight, Qt::AlignRight);
    }

    // Position, show and activation messages go to the keep-on-top hook so the
    // readout stays above the viewer frames.
    m_handle = RegisterToolFormWindow(this, "TDensityForm", nullptr);
}

void TDensityForm::ShowReading(int32_t x, int32_t y, const std::optional<DensityReading>& reading)
{
    const QString none = QString::fromUtf8("\xe2\x80\x93");
    labViewportX->setText(QString::number(x));
    labViewportY->setText(QString::number(y));
    labBitmapX->setText(reading ? QString::number(reading->BitmapX) : none);
    labBitmapY->setText(reading ? QString::number(reading->BitmapY) : none);
    labDensity->setText(reading ? QString::number(reading->Density) : none);
}
