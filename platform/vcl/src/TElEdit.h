#pragma once
// A one-line edit with a background colour and, while it is empty, a
// background picture (a hint drawn inside the field); typing hides it.

#include "TQVString.h"

#include <QColor>
#include <QLineEdit>
#include <QPixmap>

#include <functional>

class TElEdit : public QLineEdit
{
public:
    explicit TElEdit(QWidget* parent = nullptr);

    TQVString Text() const { return text().toStdString(); }
    void SetText(const TQVString& text) { setText(QString::fromStdString(text)); }
    void SetColor(const QColor& color);
    QColor Color() const { return m_color; }
    // Drawn at the left while the edit is empty.
    void SetBackgroundPicture(const QPixmap& picture);
    // True when the picture is drawn now (set and the edit empty).
    bool ShowsBackgroundPicture() const { return !m_picture.isNull() && text().isEmpty(); }

    std::function<void()> OnChange;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color{Qt::white};
    QPixmap m_picture;
};
