#pragma once
// The menu band of one viewer monitor: a borderless form across the top of
// the monitor's frame window with the section tabs and the command buttons of
// the selected section. The start-up gives it its parent, place, size and
// monitor; its sections, buttons and skin are built with the viewer shell.

#include "TForm.h"

#include <QPoint>

#include <cstdint>
#include <functional>

class QMouseEvent;

class TNEWTOPFORM_R : public TForm
{
public:
    // owner: the monitor's frame window.
    explicit TNEWTOPFORM_R(QWidget* owner);
    ~TNEWTOPFORM_R() override;

    TNEWTOPFORM_R(const TNEWTOPFORM_R&) = delete;
    TNEWTOPFORM_R& operator=(const TNEWTOPFORM_R&) = delete;

    // The MonitorID of the band's monitor record: its place in the monitor
    // table. Set by the start-up right after construction.
    int32_t MonitorIndex = 0;
    // The section shown, 1 to 8.
    int32_t CurrentSection = 1;
    // The section tab clicked last; none until the first click.
    QObject* LastClickedTab = nullptr;

    // Builds the section tabs and fills the current section.
    void BuildMenuBand();
    // Fills the band with the buttons of a section (1 at start).
    void FillMenuSection(int32_t section);
    // Selects the section of a tab and fills the band with its buttons.
    void MainMenuImageClick(QObject* sectionTab);

    // Runs when a mouse button goes down on the band: (button, position in
    // the band).
    std::function<void(Qt::MouseButton button, QPoint position)> OnMouseDown;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
