#include "TToolIconForm.h"

#include "LayoutMetrics.h"
#include "QVIconImporter.h"
#include "SettingsGlobals.h"
#include "TImage.h"
#include "TNavigationForm.h"
#include "TVistaOptik.h"

#include <QFont>

#include <algorithm>
#include <memory>

TToolIconForm* ToolIconForm = nullptr;

namespace {

constexpr int ToolIconClientWidth = 300;
constexpr int ToolIconClientHeight = 323;
constexpr intptr_t ToolIconHeaderTag = -101;
// Where a new icon waits until it is placed.
constexpr int ToolIconParkingPlace = -200;

} // namespace

ToolIconMeasures ToolIconMeasures::For(int32_t menuButtonHeight)
{
    ToolIconMeasures m;
    m.IconSize = 5 * menuButtonHeight / 6;
    m.ControlSize = m.IconSize + 4;
    m.ColumnGap = (2 * m.IconSize - 1) / 3;
    m.RowGap = m.IconSize / 2;
    m.Margin = m.IconSize / 2;
    return m;
}

QPoint ToolIconMeasures::Place(int32_t position) const
{
    // Position 0 gives column -1: the divisions truncate toward zero.
    const int32_t row = (position - 1) / 4;
    const int32_t column = (position - 1) % 4;
    return QPoint(Margin + (IconSize + ColumnGap) * column, Margin + (IconSize + RowGap) * row);
}

TToolIconForm::TToolIconForm(QWidget* parent) : TForm(parent)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    resize(ToolIconClientWidth, ToolIconClientHeight);
    SetCaption("ToolIcons");
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    setFont(tahoma);

    HeaderImage = new TImage(this);
    HeaderImage->SetName("HeaderImage");
    HeaderImage->setGeometry(-1, -1, 2, 2);

    ExecuteToolCall = [](int32_t tool) {
        if (NavigationForm != nullptr)
            NavigationForm->ExecuteTool(tool);
    };

    // No caption, drop shadow; the form owns its skin.
    new TVistaOptik(this, 0, false, true, false, false, true, 0, 0);

    QFont sized = font();
    sized.setPointSize(std::max(1, DefaultFontSize + TreeBigFontSizeDiff));
    setFont(sized);

    HeaderImage->Tag = ToolIconHeaderTag;
    HeaderImage->show();
    HeaderImage->SetTransparent(false);
    HeaderImage->Stretch = false;
    HeaderImage->SetShowHint(false);
    HeaderImage->setCursor(Qt::PointingHandCursor);
}

void TToolIconForm::AddToolIcon(int32_t position, int32_t command, int32_t, const QString& hint)
{
    const ToolIconMeasures m = ToolIconMeasures::For(NaviIconHeight);

    auto* icon = new TImage(this);
    icon->resize(m.ControlSize, m.ControlSize);
    icon->SetTransparent(true);
    icon->SetHint(hint.toStdString());
    icon->SetShowHint(true);

    // The command's glyph; a missing one (every user command) gives the
    // substitute. Fitted when the icon is first drawn or looked at: the side
    // panel fills three hidden pages of icons on every monitor, and only the
    // page a user opens needs its glyphs (the program's glyphs never change).
    icon->SetPictureLater([command, size = m.IconSize] {
        std::unique_ptr<QImage> glyph = IconImporter ? IconImporter->LoadGlyph(command, size, size, true)
                                                     : QVIconImporter().LoadGlyph(command, size, size, true);
        return std::move(*glyph);
    });

    icon->hide();
    icon->move(ToolIconParkingPlace, ToolIconParkingPlace);
    icon->show();
    icon->Tag = command;
    icon->OnClick = [this, icon] { ToolIconClick(icon); };
    icon->setCursor(Qt::PointingHandCursor);
    // Double clicks stay on: the second press of a fast double click runs nothing.
    icon->DoubleClicks = true;

    icon->move(m.Place(position));
}

void TToolIconForm::ToolIconClick(QObject* sender)
{
    auto* icon = dynamic_cast<TImage*>(sender);
    if (icon == nullptr || !ExecuteToolCall)
        return;
    const auto run = ExecuteToolCall;
    run(static_cast<int32_t>(icon->Tag));
}
