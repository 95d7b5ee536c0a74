#pragma once
// The download manager window: speed, remaining time, current file and queue
// of the web portal downloads, a bar for the file and one for the study, and
// the log of status lines, with "stop", "Kopieren" and "Leeren". It holds no
// download logic: the controller form's hub fills it from the download
// thread's command texts (DownloadPanel.h). One window for the process; its
// pointer is DOWNPANELFORM.

#include "TForm.h"
#include "WinWindows.h"

#include <QLabel>

class TElMemo;
class TVistaOptik;
class TzColorBtn;
class TzGauge;

class TDOWNPANELFORM : public TForm
{
public:
    // The owner is ignored: the window is a top-level window of its own.
    explicit TDOWNPANELFORM(QWidget* owner);
    ~TDOWNPANELFORM() override;

    TDOWNPANELFORM(const TDOWNPANELFORM&) = delete;
    TDOWNPANELFORM& operator=(const TDOWNPANELFORM&) = delete;

    HWND Handle() const { return m_handle; }

    // "stop": stops the current study download of the portal's thread.
    void zNWColorBtn2Click(QObject* sender);
    // "Kopieren": the log to the clipboard.
    void btnCopyClick(QObject* sender);
    // "Leeren": empties the log.
    void btnClearClick(QObject* sender);

    QLabel* Label73 = nullptr;
    QLabel* DOWN_SPEED = nullptr;
    QLabel* Label63 = nullptr;
    QLabel* DOWNLOAD_REMAIN = nullptr;
    QLabel* Label66 = nullptr;
    QLabel* DOWNLOAD_OF = nullptr;
    QLabel* Label65 = nullptr;
    QLabel* DOWNLOAD_QUEUE = nullptr;
    QLabel* Label50 = nullptr;
    TzColorBtn* zNWColorBtn2 = nullptr;
    QLabel* Label1 = nullptr;
    TzGauge* GAU_FILE = nullptr;
    QLabel* Label2 = nullptr;
    TzGauge* GAU_COMPL = nullptr;
    TElMemo* ElMemo1 = nullptr;
    TzColorBtn* btnClear = nullptr;
    TzColorBtn* btnCopy = nullptr;
    QLabel* DOWNLOAD_STATUS = nullptr;
    QLabel* DOWN_STATUS = nullptr;
    TzGauge* PRO_FILE = nullptr;
    TzGauge* PRO_COMPLETE = nullptr;
    TVistaOptik* Skin = nullptr;

private:
    HWND m_handle = nullptr;
};
