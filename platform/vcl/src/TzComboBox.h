#pragma once
// The flat combo box with a drop-down list: a Qt combo box without a frame
// that shows DropDownCount rows when open. OnChange runs when the user
// chooses an entry, never when code changes the items or the choice.

#include "TQVString.h"

#include <QComboBox>

#include <cstdint>
#include <functional>

class TzComboBox : public QComboBox
{
public:
    explicit TzComboBox(QWidget* parent = nullptr);

    int32_t DropDownCount() const { return maxVisibleItems(); }
    void SetDropDownCount(int32_t rows) { setMaxVisibleItems(rows); }
    // The chosen entry, -1 for none.
    int32_t ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int32_t index) { setCurrentIndex(index); }
    TQVString Text() const { return currentText().toStdString(); }
    void AddItem(const TQVString& text) { addItem(QString::fromStdString(text)); }
    // The first entry whose text equals `text` without regard to letter case
    // (umlauts included), -1 for none.
    int32_t IndexOf(const TQVString& text) const
    {
        return findText(QString::fromStdString(text), Qt::MatchFixedString);
    }

    std::function<void()> OnChange;
    intptr_t Tag = 0;
};
