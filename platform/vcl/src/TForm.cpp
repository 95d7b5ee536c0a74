#include "TForm.h"

#include "TApplication.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QShowEvent>

namespace {

// A control that was never shown gets no resize events from Qt until it is
// shown: the events that are due are delivered here, so controls that place
// their children when resized (and their layouts) do it now.
void AlignChildren(QWidget* control)
{
    if (QLayout* layout = control->layout()) {
        layout->activate();
        // Showing the form lays it out again, as it would without this call.
        layout->invalidate();
    }
    for (QObject* object : control->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        // Hidden controls too: a page behind another keeps the page size.
        if (child == nullptr || child->isWindow())
            continue;
        if (child->testAttribute(Qt::WA_PendingResizeEvent)) {
            child->setAttribute(Qt::WA_PendingResizeEvent, false);
            QResizeEvent event(child->size(), QSize());
            QCoreApplication::sendEvent(child, &event);
        }
        AlignChildren(child);
    }
}

} // namespace

void AlignChildControls(QWidget* control)
{
    if (control != nullptr)
        AlignChildren(control);
}

TForm::TForm(QWidget* parent) : QWidget(parent, parent == nullptr ? Qt::Window : Qt::Widget) {}

TForm::~TForm() = default;

TQVString TForm::Caption() const
{
    return windowTitle().toStdString();
}

void TForm::SetCaption(const TQVString& caption)
{
    setWindowTitle(QString::fromStdString(caption));
}

void TForm::Show()
{
    if (isVisible()) {
        raise();
        return;
    }
    show();
}

void TForm::Hide()
{
    hide();
}

void TForm::AlignControls()
{
    AlignChildControls(this);
}

void TForm::Release()
{
    deleteLater();
}

void TForm::DoCreate()
{
    if (m_created)
        return;
    m_created = true;
    if (OnCreate)
        OnCreate();
}

void TForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only a show by the program; the window system's own (a restore) is not
    // a change of visibility.
    if (event->spontaneous() || !OnShow)
        return;
    const std::function<void()> handler = OnShow;
    handler();
}

void TForm::Close()
{
    if (m_closing)
        return;
    m_closing = true;
    TCloseAction action = caHide;
    if (OnClose) {
        const std::function<void(TCloseAction&)> handler = OnClose;
        try {
            handler(action);
        } catch (...) {
            m_closing = false;
            throw;
        }
    }
    m_closing = false;
    if (action == caNone)
        return;
    if (Application != nullptr && Application->MainForm() == this) {
        Application->Terminate();
        return;
    }
    switch (action) {
    case caHide:
        hide();
        break;
    case caMinimize:
        showMinimized();
        break;
    case caFree:
        hide();
        Release();
        break;
    case caNone:
        break;
    }
}

void TForm::closeEvent(QCloseEvent* event)
{
    // Qt must not hide or delete the window itself: Close decides.
    event->ignore();
    Close();
}

void TForm::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    if (width != this->width() || height != this->height()) {
        bool accept = true;
        if (OnCanResize) {
            const auto handler = OnCanResize;
            handler(width, height, accept);
        }
        if (!accept) {
            move(left, top);
            return;
        }
    }
    setGeometry(left, top, width, height);
}

void TForm::SetSize(int32_t width, int32_t height)
{
    SetBounds(x(), y(), width, height);
}

void TForm::paintEvent(QPaintEvent* event)
{
    if (!OnPaint) {
        QWidget::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const auto handler = OnPaint;
    handler(painter);
}

void TForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (OnResize) {
        const auto handler = OnResize;
        handler();
    }
}
