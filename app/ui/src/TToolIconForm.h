#pragma once
// The tool icon grid: a small borderless form of command icons, four to a row. The side
// panel fills its pages with them; the process entry makes one hidden instance at start-up.
// An icon runs its command (its Tag) through the navigator's tool dispatcher.

#include "TForm.h"

#include <QString>

#include <cstdint>
#include <functional>

class TImage;

// The measures of the grid, all derived from the menu band's button height.
struct ToolIconMeasures
{
    int32_t IconSize = 0;      // s = 5 x height / 6
    int32_t ControlSize = 0;   // s + 4
    int32_t ColumnGap = 0;     // (2 s - 1) / 3
    int32_t RowGap = 0;        // s / 2
    int32_t Margin = 0;        // s / 2, left and top

    static ToolIconMeasures For(int32_t menuButtonHeight);
    // The top-left corner of the icon at a position counted from 1 in reading order.
    QPoint Place(int32_t position) const;
};

class TToolIconForm : public TForm
{
public:
    explicit TToolIconForm(QWidget* parent = nullptr);

    // Adds one icon; position counts from 1 in reading order. extra is ignored.
    void AddToolIcon(int32_t position, int32_t command, int32_t extra, const QString& hint);
    // The OnClick of every icon: runs the icon's command through the navigator.
    void ToolIconClick(QObject* sender);

    // A two-by-two image at (-1, -1) that shows nothing.
    TImage* HeaderImage = nullptr;

    // Runs a command id; by default the navigator's ExecuteTool, nothing while
    // the navigation form does not exist. Tests replace it.
    std::function<void(int32_t tool)> ExecuteToolCall;
};

extern TToolIconForm* ToolIconForm;
