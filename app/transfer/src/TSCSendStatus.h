#pragma once
// The send status window of the secondary capture and the reconstruction
// export: a status line, a progress gauge and, below the separator, the store
// tool's output with "Schließen". At a height of 117 pixels only the status
// line and the gauge show; at 400 the output and the close button too. The
// start-up sequence makes the one instance, hidden; it lives until the
// process ends. GUI thread only.

#include "TForm.h"
#include "TQVString.h"

#include <cstdint>

class QLabel;
class TElMemo;
class TPanel;
class TVistaOptik;
class TzColorBtn;
class TzGauge;

class TSCSendStatus : public TForm
{
public:
    explicit TSCSendStatus(QWidget* owner);
    ~TSCSendStatus() override;

    // The two heights the senders set.
    static constexpr int32_t ShortHeight = 117;
    static constexpr int32_t FullHeight = 400;

    QLabel* Label4 = nullptr;
    QLabel* Label1 = nullptr;
    // The caption is a format pattern: "%%" shows one percent sign.
    TzGauge* GAU_COMPL = nullptr;
    TPanel* Separator = nullptr;
    TElMemo* me_ErrorText = nullptr;
    TzColorBtn* btnClose = nullptr;
    TVistaOptik* Skin = nullptr;

    // The gauge's value (0 to 100) and caption pattern.
    void SetProgress(int32_t percent, const TQVString& caption);
    void SetStatusText(const TQVString& text);
    TQVString StatusText() const;
    // The memo's whole text, and one line appended to it.
    void SetErrorText(const TQVString& text);
    void AppendErrorLine(const TQVString& line);
    TQVString ErrorText() const;
    // The window's height (its width stays 502).
    void SetHeight(int32_t height);
    int32_t Height() const { return height(); }

    // "Schließen".
    void btnCloseClick();
};

// The instance; null until the start-up sequence makes it.
extern TSCSendStatus* SCSendStatus;
