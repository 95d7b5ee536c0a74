// The navigator's drive and folder pages: making them with their tree,
// status panel and scan list, their per-drive settings, refreshing a
// drive's volume, the index and visibility switches of the page menu, and
// removing a page with everything it owns.

#include "TNavigationForm.h"

#include "MediaPageMenus.h"
#include "QVEnvironment.h"
#include "QVLanguage.h"
#include "QVLog.h"
#include "TElPageControl.h"
#include "TElTree.h"
#include "TForm.h"
#include "TIniFile.h"
#include "TListView.h"
#include "TOpticalDriveData.h"
#include "TPanel.h"
#include "TPopupMenu.h"
#include "TVistaOptik.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace {

// The four per-drive keys live in [ViewerSettings] of the main settings file.
constexpr const char* MediaSettingsSection = "ViewerSettings";

TQVString MediaSettingsFile()
{
    return GetConfigDir() + "zuvor.ini";
}

// A name the INI format can carry as part of a key: no "=" (it would end the
// key) and no leading ";" or "[" (a comment or a section line).
bool UsableAsIniKey(const TQVString& name)
{
    return name.find('=') == TQVString::npos && (name.empty() || (name.front() != ';' && name.front() != '['));
}

// The four switches of a page, read when it is made; an unusable name keeps
// the defaults (all on).
struct MediaPageSettings
{
    bool visible = true;
    bool content = true;
    bool dicomDir = true;
    bool catalogue = true;
};

MediaPageSettings ReadMediaPageSettings(const TQVString& name)
{
    MediaPageSettings settings;
    if (!UsableAsIniKey(name)) {
        QV_LOG(QV_LOG_WARN, "Page settings of \"" << name << "\" cannot be stored in an INI key; defaults used");
        return settings;
    }
    const TIniFile ini(MediaSettingsFile());
    settings.visible = ini.ReadInteger(MediaSettingsSection, "VisibleDrive_" + name, 1) != 0;
    settings.content = ini.ReadInteger(MediaSettingsSection, "ContentDrive_" + name, 1) != 0;
    settings.dicomDir = ini.ReadInteger(MediaSettingsSection, "DICOMDIRDrive_" + name, 1) != 0;
    settings.catalogue = ini.ReadInteger(MediaSettingsSection, "CatalogueDrive_" + name, 1) != 0;
    return settings;
}

void WriteMediaPageSetting(const char* prefix, const TQVString& name, bool on)
{
    if (!UsableAsIniKey(name)) {
        QV_LOG(QV_LOG_WARN, "Page setting " << prefix << " of \"" << name << "\" cannot be stored in an INI key");
        return;
    }
    TIniFile ini(MediaSettingsFile());
    ini.WriteInteger(MediaSettingsSection, TQVString(prefix) + name, on ? 1 : 0);
}

// A transparent status label at its place on the panel.
QLabel* StatusLabel(TPanel* panel, int x, int y, const TQVString& text, const char* name)
{
    auto* label = new QLabel(QString::fromStdString(text), panel);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->move(x, y);
    label->setMinimumWidth(400);
    if (name != nullptr)
        label->setObjectName(name);
    return label;
}

// The status rows: captions at the left, their values at the design place
// after them, a row every 40 pixels; the labels are as high as Qt makes a
// child widget unless the text needs more.
constexpr int32_t StatusCaptionLeft = 24;
constexpr int32_t StatusValueLeft = 180;
constexpr int32_t StatusValueGap = 8;
constexpr int32_t StatusFirstRowTop = 84;
constexpr int32_t StatusRowStep = 40;
constexpr int32_t StatusLabelHeight = 30;

// A status caption as wide as its text.
QLabel* StatusCaption(TPanel* panel, int y, const TQVString& text)
{
    auto* label = new QLabel(QString::fromStdString(text), panel);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->move(StatusCaptionLeft, y);
    return label;
}

// Keeps each status value right of its caption at every text size: the
// captions take the width of their text in the font the skin gives the
// panel, and the values stand after the widest caption (at their design
// place while the captions end before it). Owned by the panel.
class StatusValueColumn : public QObject
{
public:
    StatusValueColumn(TPanel* panel, const std::vector<std::pair<QLabel*, QLabel*>>& rows) : QObject(panel)
    {
        for (const auto& [caption, value] : rows) {
            m_rows.emplace_back(caption, value);
            // A font change reaches the panel and each caption.
            caption->installEventFilter(this);
        }
        panel->installEventFilter(this);
        place();
    }

    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::FontChange)
            place();
        return false;
    }

private:
    void place()
    {
        int32_t right = 0;
        int32_t height = StatusLabelHeight;
        for (const auto& [caption, value] : m_rows)
            if (caption) {
                height = std::max(height, caption->sizeHint().height());
                right = std::max(right, StatusCaptionLeft + caption->sizeHint().width());
            }
        const int32_t left = std::max(StatusValueLeft, right + StatusValueGap);
        for (const auto& [caption, value] : m_rows) {
            if (caption)
                caption->resize(caption->sizeHint().width(), height);
            if (value)
                value->setGeometry(left, value->y(), value->width(), height);
        }
    }

    std::vector<std::pair<QPointer<QLabel>, QPointer<QLabel>>> m_rows;
};

// Tab images of the page kinds.
constexpr int32_t CdTabImage = 1;
constexpr int32_t FolderTabImage = 3;
constexpr int32_t RemovableTabImage = 4;

} // namespace

TOpticalDriveData* MenuEntryRecord(QObject* sender)
{
    auto* entry = dynamic_cast<TMenuItem*>(sender);
    return entry != nullptr ? reinterpret_cast<TOpticalDriveData*>(entry->Tag) : nullptr;
}

void TNavigationForm::RepaintActivePage()
{
    TElTabSheet* page = ElPageControl1->ActivePage();
    if (page == nullptr || page == _Page2)
        return;
    if (page == _Page1) {
        ElTree1->viewport()->update();
        return;
    }
    if (TOpticalDriveData* record = PageRecord(page); record != nullptr && record->Tree != nullptr)
        record->Tree->viewport()->update();
}

TOpticalDriveData* TNavigationForm::PageRecord(const TElTabSheet* page)
{
    return page != nullptr ? reinterpret_cast<TOpticalDriveData*>(page->Tag) : nullptr;
}

void TNavigationForm::buildMediaPage(TElTabSheet* page, TOpticalDriveData* record)
{
    // Tree and status panel both fill the page; the panel stands behind the
    // tree until a read brings it to the front.
    auto* layout = new QGridLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* panel = new TPanel(page);
    panel->SetColor(Qt::white);
    StatusLabel(panel, 24, 32, record->Heading, nullptr);
    constexpr std::array<std::pair<int32_t, const char*>, 4> StatusRows = {
        {{650, "CURRENT_STATUS"}, {651, "INDEX_USED_VALUE"}, {652, "FILES_FOUND_VALUE"}, {653, "FILES_NAME_VALUE"}}};
    std::vector<std::pair<QLabel*, QLabel*>> rows;
    int32_t y = StatusFirstRowTop;
    for (const auto& [text, name] : StatusRows) {
        QLabel* caption = StatusCaption(panel, y, GetUiText(text));
        rows.emplace_back(caption, StatusLabel(panel, StatusValueLeft, y, "", name));
        y += StatusRowStep;
    }
    new StatusValueColumn(panel, rows);

    auto* tree = new TElTree(page);
    tree->setObjectName("MediaTree");
    setupStudyTree(tree);
    // Plus and minus pictures come from the patient tree.
    tree->PlusPicture = ElTree1->PlusPicture;
    tree->MinusPicture = ElTree1->MinusPicture;
    QFont treeFont("MS Sans Serif");
    treeFont.setPixelSize(11);
    tree->setFont(treeFont);

    layout->addWidget(panel, 0, 0);
    layout->addWidget(tree, 0, 0);
    tree->raise();
    // The skin's cut-outs take the sizes the page gives tree and panel.
    AlignChildControls(page);
    if (Skin != nullptr) {
        Skin->ThemeTree(tree, false);
        Skin->ThemePanel(panel);
    }
    record->Tree = tree;
    record->StatusPanel = panel;
}

void TNavigationForm::attachMediaPageResize(TOpticalDriveData* record)
{
    if (record != nullptr && record->Tree != nullptr)
        record->Tree->OnResize = [this](TElTree* sender) { MediaPageResize(sender); };
}

void TNavigationForm::AddDriveTab(const TQVString& drive)
{
    QV_LOG(QV_LOG_INFO, " - Add drive: " << drive);
    TQVString label, fileSystem;
    if (!Drives.VolumeInformation || !Drives.VolumeInformation(drive, label, fileSystem)) {
        label.clear();
        fileSystem.clear();
    }
    const TQVString heading = drive + ":  (" + label + ")";
    const MediaPageSettings settings = ReadMediaPageSettings(drive);

    const uint32_t type = Drives.DriveType ? Drives.DriveType(drive) : DRIVE_NO_ROOT_DIR;
    TQVString kind = "UNKNOWN";
    int32_t image = FolderTabImage;
    if (type == DRIVE_CDROM) {
        kind = "CD";
        image = CdTabImage;
    } else if (type == DRIVE_REMOVABLE) {
        kind = "USB";
        image = RemovableTabImage;
    } else if (type == DRIVE_NO_ROOT_DIR) {
        return;
    }

    TElTabSheet* page = ElPageControl1->AddPage(drive + ": (" + label + ")");
    page->SetTabVisible(settings.visible);
    page->setAutoFillBackground(true);
    QPalette colours = page->palette();
    colours.setColor(QPalette::Window, Qt::white);
    page->setPalette(colours);

    auto record = std::make_unique<TOpticalDriveData>(drive);
    record->Reserved = 0;
    record->UseContentInv = settings.content ? 1 : 0;
    record->UseDicomDir = settings.dicomDir ? 1 : 0;
    record->UseCatalogue = settings.catalogue ? 1 : 0;
    record->Heading = heading;
    record->Label = label;
    record->Kind = kind;
    record->FileSystem = fileSystem;
    TOpticalDriveData* data = record.get();
    page->Tag = reinterpret_cast<intptr_t>(record.release());
    page->SetImageIndex(image);
    buildMediaPage(page, data);
    attachMediaPageResize(data);
    ElPageControl1->update();
}

void TNavigationForm::AddDirectoryTab(const TQVString& folder, const TQVString& caption)
{
    const TQVString shown = caption.empty() ? folder : caption;
    const MediaPageSettings settings = ReadMediaPageSettings(folder);

    TElTabSheet* before = ElPageControl1->ActivePage();
    TElTabSheet* page = ElPageControl1->AddPage(shown);
    page->SetTabVisible(settings.visible);
    page->setAutoFillBackground(true);
    QPalette colours = page->palette();
    colours.setColor(QPalette::Window, Qt::white);
    page->setPalette(colours);

    auto record = std::make_unique<TOpticalDriveData>(folder);
    record->Reserved = 0;
    record->UseContentInv = settings.content ? 1 : 0;
    record->UseDicomDir = settings.dicomDir ? 1 : 0;
    record->UseCatalogue = settings.catalogue ? 1 : 0;
    record->Heading = GetUiText(654);
    record->Label = shown;
    record->Kind = "DIR";
    record->FileSystem.clear();
    TOpticalDriveData* data = record.get();
    page->Tag = reinterpret_cast<intptr_t>(record.release());
    page->SetImageIndex(FolderTabImage);
    buildMediaPage(page, data);

    // No page and then the one before: the control lays itself out again.
    ElPageControl1->SetActivePage(nullptr);
    ElPageControl1->SetActivePage(before);
}

TElTabSheet* TNavigationForm::FindDriveTab(const TQVString& name) const
{
    for (int32_t i = 0; i < ElPageControl1->PageCount(); ++i) {
        TElTabSheet* page = ElPageControl1->Pages(i);
        if (const TOpticalDriveData* record = PageRecord(page); record != nullptr && record->Name == name)
            return page;
    }
    return nullptr;
}

void TNavigationForm::RefreshDriveTab(const TQVString& drive)
{
    QV_LOG(QV_LOG_INFO, " - Refresh drive: " << drive);
    TElTabSheet* page = FindDriveTab(drive);
    TOpticalDriveData* record = PageRecord(page);
    if (record == nullptr)
        return;
    TQVString label, fileSystem;
    if (!Drives.VolumeInformation || !Drives.VolumeInformation(drive, label, fileSystem)) {
        label.clear();
        fileSystem.clear();
    }
    record->Label = label;
    record->FileSystem = fileSystem;
    page->SetCaption(drive + ": (" + label + ")");
}

bool TNavigationForm::RemoveMediaPage(TElTabSheet* page)
{
    TOpticalDriveData* record = PageRecord(page);
    if (page == nullptr || page == _Page1 || page == _Page2 || page == _Page3 || record == nullptr)
        return false;
    if (record->Busy) {
        // The read still walks the tree and writes the labels: it ends at its
        // next step, and the page goes after that.
        record->StopRequested = 1;
        if (std::find(m_removeAfterRead.begin(), m_removeAfterRead.end(), record) == m_removeAfterRead.end())
            m_removeAfterRead.push_back(record);
        return false;
    }
    if (ElPageControl1->ActivePage() == page)
        ElPageControl1->SetActivePage(_Page1);
    // The tree goes first so that its items pass through the deletion
    // handler while the record still stands.
    delete record->Tree;
    record->Tree = nullptr;
    record->StatusPanel = nullptr;
    page->Tag = 0;
    delete record;
    ElPageControl1->DeletePage(page);
    return true;
}

void TNavigationForm::toggleIndexFlag(QObject* sender, uint8_t TOpticalDriveData::*flag, const char* keyPrefix)
{
    TOpticalDriveData* record = MenuEntryRecord(sender);
    if (record == nullptr)
        return;
    record->*flag = record->*flag ? 0 : 1;
    WriteMediaPageSetting(keyPrefix, record->Name, record->*flag != 0);
}

void TNavigationForm::ToggleUseDicomDir(QObject* sender)
{
    toggleIndexFlag(sender, &TOpticalDriveData::UseDicomDir, "DICOMDIRDrive_");
}

void TNavigationForm::ToggleUseCatalogue(QObject* sender)
{
    toggleIndexFlag(sender, &TOpticalDriveData::UseCatalogue, "CatalogueDrive_");
}

void TNavigationForm::ToggleUseContentInv(QObject* sender)
{
    toggleIndexFlag(sender, &TOpticalDriveData::UseContentInv, "ContentDrive_");
}

void TNavigationForm::ToggleMediaTabVisible(QObject* sender)
{
    auto* entry = dynamic_cast<TMenuItem*>(sender);
    TOpticalDriveData* record = MenuEntryRecord(sender);
    if (record == nullptr)
        return;
    TElTabSheet* page = nullptr;
    for (int32_t i = 0; i < ElPageControl1->PageCount() && page == nullptr; ++i)
        if (PageRecord(ElPageControl1->Pages(i)) == record)
            page = ElPageControl1->Pages(i);
    if (entry->Checked) {
        if (page != nullptr)
            page->SetTabVisible(false);
        entry->Checked = false;
        ElPageControl1->SetActivePage(_Page1);
    } else {
        if (page != nullptr)
            page->SetTabVisible(true);
        entry->Checked = true;
        if (page != nullptr)
            ElPageControl1->SetActivePage(page);
    }
    WriteMediaPageSetting("VisibleDrive_", record->Name, page == nullptr || page->TabVisible());
}

void TNavigationForm::HideMediaTabClick(QObject* sender)
{
    TOpticalDriveData* record = MenuEntryRecord(sender);
    if (record == nullptr)
        return;
    record->StopRequested = 1;
    if (TElTabSheet* page = FindDriveTab(record->Name))
        page->SetTabVisible(false);
    ElPageControl1->SetActivePage(_Page1);
}
