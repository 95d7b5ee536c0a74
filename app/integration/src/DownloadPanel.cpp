/*
 * Lets other code drive the download panel through enum names and plain texts, without knowing the
 * form's class. The label, gauge, line, show and hide calls test the shared DOWNPANELFORM pointer
 * first; an update made while it is null is not kept for later. They touch Qt widgets directly, so
 * they belong on the GUI thread.
 */
#include "DownloadPanel.h"

#include "TDOWNPANELFORM.h"
#include "TElMemo.h"
#include "TzGauge.h"
#include "WindowPlacement.h"

TDOWNPANELFORM* DOWNPANELFORM = nullptr;

bool DownloadPanelVisible()
{
    return DOWNPANELFORM != nullptr && DOWNPANELFORM->isVisible();
}

void SetDownloadPanelLabel(DownloadPanelLabel label, const TQVString& text)
{
    if (DOWNPANELFORM == nullptr)
        return;
    // Stays null for a value outside the enum's names, and the text is then dropped.
    QLabel* target = nullptr;
    switch (label) {
    case DownloadPanelLabel::DOWNLOAD_QUEUE:
        target = DOWNPANELFORM->DOWNLOAD_QUEUE;
        break;
    case DownloadPanelLabel::DOWNLOAD_OF:
        target = DOWNPANELFORM->DOWNLOAD_OF;
        break;
    case DownloadPanelLabel::DOWNLOAD_REMAIN:
        target = DOWNPANELFORM->DOWNLOAD_REMAIN;
        break;
    case DownloadPanelLabel::DOWN_SPEED:
        target = DOWNPANELFORM->DOWN_SPEED;
        break;
    case DownloadPanelLabel::DOWNLOAD_STATUS:
        target = DOWNPANELFORM->DOWNLOAD_STATUS;
        break;
    }
    if (target != nullptr)
        target->setText(QString::fromStdString(text));
}

void SetDownloadPanelGauge(DownloadPanelGauge gauge, int32_t progress, const TQVString& caption)
{
    if (DOWNPANELFORM == nullptr)
        return;
    // Anything other than GAU_FILE goes to GAU_COMPL, so a third gauge would need its own case
    // here.
    TzGauge* target = gauge == DownloadPanelGauge::GAU_FILE ? DOWNPANELFORM->GAU_FILE : DOWNPANELFORM->GAU_COMPL;
    target->SetPosition(progress);
    target->SetCaption(caption);
}

void AddDownloadPanelLine(const TQVString& line)
{
    if (DOWNPANELFORM != nullptr)
        DOWNPANELFORM->ElMemo1->appendPlainText(QString::fromStdString(line));
}

void CentreDownloadPanel()
{
    // Placed only: the window is shown by the caller where the mode allows.
    PlaceOnMonitorFrame(DOWNPANELFORM, 0);
}

void ShowDownloadPanel()
{
    if (DOWNPANELFORM == nullptr)
        return;
    // Showing a window that is already visible need not bring it forward, hence the raise.
    DOWNPANELFORM->Show();
    DOWNPANELFORM->raise();
}

void HideDownloadPanel()
{
    if (DOWNPANELFORM != nullptr)
        DOWNPANELFORM->Hide();
}
