#pragma once
// The series drag picture: a borderless black window showing a navigator row
// while it is dragged over the viewer windows. Whoever drags makes it over the
// row, paints the row into Image1, tells the controller form which tree item
// is being dragged and moves it with the window move loop. Each move posts
// WM_USER + 3344 with the pointer position; the drop, WM_USER + 3346, is
// posted once, at the first loss of focus or hiding (without a window manager
// no focus change may come). GUI thread only.

#include "TForm.h"
#include "WinMessages.h"

class TImage;

class TDragForm : public TForm
{
public:
    explicit TDragForm(QWidget* owner = nullptr);
    ~TDragForm() override;

    TDragForm(const TDragForm&) = delete;
    TDragForm& operator=(const TDragForm&) = delete;

    // The picture, filling the form.
    TImage* Image1 = nullptr;

    void FormShow();
    // Whether the drop has been posted.
    bool DropPosted() const { return m_dropPosted; }
    HWND Handle() const { return m_handle; }

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void postDrop();

    HWND m_handle = nullptr;
    bool m_dropPosted = false;
};
