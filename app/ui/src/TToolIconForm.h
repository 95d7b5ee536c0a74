#pragma once
// The tool icon grid: a small borderless form of command icons, four to a row. The side
// panel fills its pages with them; the process entry makes one hidden instance at start-up.

#include "TForm.h"

#include <QString>

class TToolIconForm : public TForm
{
public:
    explicit TToolIconForm(QWidget* parent = nullptr);

    // Adds one icon; position counts from 1 in reading order. extra is ignored.
    void AddToolIcon(int32_t position, int32_t command, int32_t extra, const QString& hint);
    // The OnClick of every icon: runs the icon's command through the navigator.
    void ToolIconClick(QObject* sender);
};

extern TToolIconForm* ToolIconForm;
