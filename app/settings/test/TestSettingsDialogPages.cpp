// The settings dialog's frame: the page tree and its switch, the captions
// from the language file, the shipped texts.

#include "../../ui/test/FormLayoutCheck.h"
#include "SettingsDialogTestSupport.h"
#include "TElPageControl.h"
#include "TElShellTree.h"
#include "TElTree.h"
#include "TPanel.h"
#include "TVistaOptik.h"
#include "TzColorBtn.h"
#include "TzComboBox.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using settingsdialogtest::SettingsDialogTest;

std::vector<std::string> shownPages(TColorSet& d)
{
    std::vector<std::string> shown;
    for (int n = 1; n <= 19; ++n) {
        const std::string name = "CFG_" + std::to_string(n);
        if (TPanel* page = d.Page(name.c_str()); page != nullptr && page->isVisibleTo(&d))
            shown.push_back(name);
    }
    return shown;
}

TEST_F(SettingsDialogTest, EachTreeItemShowsExactlyItsPage)
{
    loadSettings("");
    TColorSet& d = showDialog();
    EXPECT_EQ(d.Caption(), "Einstellungen");
    // The first show selects the first item: the server page.
    EXPECT_EQ(shownPages(d), std::vector<std::string>{"CFG_6"});
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Server", "CFG_6"},          {"Webportal anzeigen", "CFG_2"},       {"Verschiedenes", "CFG_7"},
        {"Start Layout", "CFG_3"},    {"Scout", "CFG_4"},           {"Glättung", "CFG_5"},
        {"Synchronisation", "CFG_1"}, {"Farben", "CFG_9"},          {"", "CFG_18"},
        {"Lupe", "CFG_11"},           {"Textgröße", "CFG_12"},      {"Fensterung mit der Maus", "CFG_13"},
        {"Mammographie", "CFG_14"},   {"", "CFG_17"},               {"", "CFG_16"},
        {"Untersuchung nicht gefunden", "CFG_19"}};
    ASSERT_EQ(d.ElTree1->Items().RootCount(), 16);
    for (int i = 0; i < 16; ++i) {
        TElTreeItem* item = d.ElTree1->Items().RootItem(i);
        if (!expected[static_cast<size_t>(i)].first.empty()) {
            EXPECT_EQ(item->Text(), expected[static_cast<size_t>(i)].first);
        }
        d.ElTree1->SetSelected(item);
        EXPECT_EQ(shownPages(d), std::vector<std::string>{expected[static_cast<size_t>(i)].second}) << item->Text();
    }
    // The tree's design width grows only where our font needs it; the pages
    // keep their size and move with it.
    const int grow = d.ElTree1->width() - 153;
    EXPECT_GE(grow, 0);
    // The pages grow with the text size (see below), the form by as much.
    const QRect page = d.Page("CFG_9")->geometry();
    EXPECT_EQ(d.geometry().size(), QSize(725 + grow + page.width() - 541, 525 + page.height() - 471));
    EXPECT_EQ(page.topLeft(), QPoint(159 + grow, 34));
}

// Every page name shows whole in the tree at each text size, and the pages
// beside it stay whole inside the dialog, clear of the tree.
TEST_F(SettingsDialogTest, ThePageTreeShowsEveryNameWholeBesideWholePages)
{
    for (int size : {10, 14, 22}) {
        SCOPED_TRACE("text size " + std::to_string(size));
        dialog.reset();
        loadSettings("[LayoutSettings]\nDefaultFontSize=" + std::to_string(size) + "\n");
        TColorSet& d = showDialog();
        TElTree& tree = *d.ElTree1;
        EXPECT_GE(tree.width(), 153);
        for (int i = 0; i < tree.Items().RootCount(); ++i) {
            TElTreeItem* item = tree.Items().RootItem(i);
            EXPECT_LE(tree.CaptionWidth(item), tree.viewport()->width()) << "\"" << item->Text() << "\" is cut";
        }
        for (int n = 1; n <= 19; ++n) {
            const std::string name = "CFG_" + std::to_string(n);
            TPanel* page = d.Page(name.c_str());
            if (page == nullptr)
                continue;
            // The pages grow with the text, never shrink below their design.
            EXPECT_GE(page->width(), 541) << name;
            EXPECT_GE(page->height(), 471) << name;
            EXPECT_TRUE(d.rect().contains(page->geometry())) << name << " reaches out of the dialog";
            EXPECT_GT(page->x(), tree.geometry().right()) << name << " lies over the tree";
        }
    }
}

// The texts a page shows: its labels, check boxes, radio buttons and
// buttons, in its panels and tab sheets too.
std::vector<QWidget*> textControls(QWidget* page)
{
    std::vector<QWidget*> controls;
    for (QWidget* control : page->findChildren<QWidget*>()) {
        QWidget* parent = control->parentWidget();
        if (!control->isVisibleTo(page) ||
            (parent != page && dynamic_cast<TPanel*>(parent) == nullptr && dynamic_cast<TElTabSheet*>(parent) == nullptr))
            continue;
        if (qobject_cast<QLabel*>(control) != nullptr || qobject_cast<QAbstractButton*>(control) != nullptr ||
            dynamic_cast<TzColorBtn*>(control) != nullptr)
            controls.push_back(control);
    }
    return controls;
}

// The width a text control needs for its text in the font it is drawn in.
int32_t neededWidth(QWidget* control)
{
    const QFontMetrics metrics(control->font());
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text().isEmpty() || label->wordWrap()
                   ? 0
                   : metrics.horizontalAdvance(label->text()) + control->width() - control->contentsRect().width();
    if (auto* button = dynamic_cast<TzColorBtn*>(control))
        return metrics.horizontalAdvance(QString::fromStdString(button->Caption()));
    if (qobject_cast<QToolButton*>(control) != nullptr)
        return 0;
    return control->sizeHint().width();
}

// Where a control shows something: a text control as far as its text
// reaches, any other control whole.
QRect shownPart(QWidget* control)
{
    const QRect place = control->geometry();
    if (qobject_cast<QLabel*>(control) != nullptr || qobject_cast<QCheckBox*>(control) != nullptr ||
        qobject_cast<QRadioButton*>(control) != nullptr)
        return {place.topLeft(), QSize(std::min(place.width(), neededWidth(control)), place.height())};
    return place;
}

// One line per text of the page cut by its room (in the font it is drawn
// in), reaching out of its parent, or lying on another control.
std::vector<std::string> cutTexts(QWidget* page)
{
    std::vector<std::string> faults;
    const std::vector<QWidget*> controls = textControls(page);
    for (QWidget* control : controls) {
        const std::string name = uitest::ControlNameOf(control);
        const int32_t needed = neededWidth(control);
        if (needed > control->width())
            faults.push_back(name + " is cut at the side (" + std::to_string(needed) + " of " +
                             std::to_string(control->width()) + " px)");
        if (qobject_cast<QToolButton*>(control) == nullptr && control->height() < QFontMetrics(control->font()).height())
            faults.push_back(name + " is cut at the top or bottom");
        if (!control->parentWidget()->rect().contains(shownPart(control)))
            faults.push_back(name + " reaches out of its panel");
        // A picture button's marker lies on its picture by design.
        if (qobject_cast<QToolButton*>(control) != nullptr)
            continue;
        // The controls beside it: any shown one but the skin's background and
        // the separating lines, each pair once.
        for (QWidget* other : control->parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (other == control || !other->isVisibleTo(page) || qobject_cast<QToolButton*>(other) != nullptr ||
                other->objectName() == QString::fromLatin1(SkinPanelImageName) || other->height() <= 2)
                continue;
            const auto otherAt = std::find(controls.begin(), controls.end(), other);
            if (otherAt != controls.end() && otherAt < std::find(controls.begin(), controls.end(), control))
                continue;
            if (shownPart(control).intersects(shownPart(other)))
                faults.push_back(name + " and " + uitest::ControlNameOf(other) + " overlap");
        }
    }
    return faults;
}

// Every page shows its texts whole and apart at the normal and at the
// largest text size: the dialog grows with the text where the text needs it
// and keeps the size a user knows at the normal sizes.
TEST_F(SettingsDialogTest, EveryPageShowsItsTextsWholeAndApartAtEveryTextSize)
{
    const std::filesystem::path shots = std::filesystem::current_path() / "screenshots";
    std::filesystem::create_directories(shots);
    for (int size : {10, 14, 22}) {
        SCOPED_TRACE("text size " + std::to_string(size));
        dialog.reset();
        loadSettings("[LayoutSettings]\nDefaultFontSize=" + std::to_string(size) + "\n");
        // The skin's caption as the program's start sizes it for the text.
        const uitest::ProgramFontSize font(size);
        TColorSet& d = showDialog();
        const int grow = d.ElTree1->width() - 153;
        if (size <= 14)
            EXPECT_EQ(d.size(), QSize(725 + grow, 525)) << "grown at a text size its design holds";
        else
            EXPECT_GT(d.height(), 525) << "not grown for the largest text";
        for (int i = 0; i < d.ElTree1->Items().RootCount(); ++i) {
            d.ElTree1->SetSelected(d.ElTree1->Items().RootItem(i));
            QCoreApplication::processEvents();
            for (int n = 1; n <= 19; ++n) {
                const std::string name = "CFG_" + std::to_string(n);
                TPanel* page = d.Page(name.c_str());
                if (page == nullptr || !page->isVisibleTo(&d))
                    continue;
                SCOPED_TRACE(name);
                EXPECT_EQ(cutTexts(page), std::vector<std::string>{});
                if (size == 14 || size == 22)
                    d.grab().save(QString::fromStdString(
                                      (shots / ("settings-" + std::to_string(size) + "-" + name + ".png")).string()),
                                  "PNG");
            }
        }
    }
}

// The line widths' labels, in bold, are whole beside their fields at every
// text size.
TEST_F(SettingsDialogTest, TheLineWidthsLabelsAreWholeBesideTheirFields)
{
    const std::vector<std::pair<const char*, const char*>> rows = {
        {"Label61", "Edit7"}, {"Label63", "Edit8"}, {"Label66", "Edit9"}, {"Label68", "Edit10"}};
    for (int size : {10, 14, 22}) {
        SCOPED_TRACE("text size " + std::to_string(size));
        dialog.reset();
        loadSettings("[LayoutSettings]\nDefaultFontSize=" + std::to_string(size) + "\n");
        TColorSet& d = showDialog();
        for (const auto& [labelName, fieldName] : rows) {
            const QLabel* label = d.Control<QLabel>(labelName);
            const QWidget* field = d.Control<QWidget>(fieldName);
            ASSERT_NE(label, nullptr) << labelName;
            ASSERT_NE(field, nullptr) << fieldName;
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
                << uitest::ControlNameOf(label) << " is cut";
            EXPECT_LT(label->geometry().right(), field->x()) << uitest::ControlNameOf(label) << " runs under its field";
            EXPECT_TRUE(label->parentWidget()->rect().contains(field->geometry())) << fieldName;
        }
    }
}

// The three rows of start layouts show each layout's picture and marker,
// the same pictures in every row.
TEST_F(SettingsDialogTest, TheTextSizePageShowsItsRestartNoticeWhole)
{
    loadSettings("");
    TColorSet& d = showDialog();
    TPanel* page = d.Page("CFG_12");
    ASSERT_NE(page, nullptr);
    // The "Standard Werte" button once covered the notice's end.
    const QLabel* notice = d.Control<QLabel>("Label45");
    const QWidget* defaults = d.Control<QWidget>("btnDefaultMA");
    ASSERT_NE(notice, nullptr);
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(notice->parentWidget(), page);
    EXPECT_FALSE(notice->geometry().intersects(defaults->geometry()))
        << uitest::ControlNameOf(notice) << " lies under " << uitest::ControlNameOf(defaults);
    EXPECT_GE(notice->width(), notice->sizeHint().width()) << "the notice is cut";
}

TEST_F(SettingsDialogTest, EveryRowOfStartLayoutsShowsTheLayoutsPictures)
{
    loadSettings("");
    TColorSet& d = showDialog();
    for (const char* part : {"1X1", "2X2", "3X3", "4X2"}) {
        SCOPED_TRACE(part);
        const std::string first = std::string("PS_BUTTON_") + part;
        const QToolButton* shown = d.Control<QToolButton>(first.c_str());
        ASSERT_NE(shown, nullptr);
        ASSERT_FALSE(shown->icon().isNull());
        const QImage picture = shown->icon().pixmap(shown->iconSize()).toImage();
        EXPECT_GT(shown->iconSize().width(), 16);
        for (const char* row : {"CM_BUTTON_", "AN_BUTTON_"}) {
            const QToolButton* other = d.Control<QToolButton>((std::string(row) + part).c_str());
            ASSERT_NE(other, nullptr);
            EXPECT_EQ(other->iconSize(), shown->iconSize());
            EXPECT_EQ(other->icon().pixmap(other->iconSize()).toImage(), picture);
        }
    }
    // A marker shows its own picture.
    const QToolButton* marker = d.Control<QToolButton>("CM_BUTTON_3X3sel");
    ASSERT_NE(marker, nullptr);
    EXPECT_NE(marker->icon().pixmap(marker->iconSize()).toImage(),
              d.Control<QToolButton>("CM_BUTTON_3X3")->icon().pixmap(marker->iconSize()).toImage());
}

// The export page's folder tree shows the folders of "/" when the page
// shows (it reads them then, not when the dialog is made).
TEST_F(SettingsDialogTest, TheExportPagesFolderTreeShowsTheRootsFolders)
{
    loadSettings("");
    TColorSet& d = showDialog();
    d.Page("CFG_16")->show();
    const QTreeWidgetItem* root = d.ElShellTree1->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), "/");
    std::vector<std::string> shown;
    for (int i = 0; i < root->childCount(); ++i)
        shown.push_back(root->child(i)->text(0).toStdString());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "tmp"), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "usr"), shown.end());
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
}

TEST_F(SettingsDialogTest, WithoutTheLanguageFileTheItemsAreEmpty)
{
    languageFile.clear();
    loadSettings("");
    TColorSet& d = showDialog();
    for (int i = 0; i < d.ElTree1->Items().RootCount(); ++i)
        EXPECT_EQ(d.ElTree1->Items().RootItem(i)->Text(), "") << i;
    EXPECT_EQ(d.Control<QLabel>("Label16")->text().toStdString(), "");
    // The lines page keeps its design captions.
    EXPECT_EQ(d.SaveButtons.back()->Caption(), "Speichern");
}

TEST_F(SettingsDialogTest, TwoItemsOfEqualTextShowBothPages)
{
    devodirtest::writeFile(config.file("equal.dat"), "[Deutsch]\n$860=Gleich\n$39=Gleich\n$861=Anders\n");
    languageFile = config.file("equal.dat");
    loadSettings("");
    TColorSet& d = showDialog();
    d.ElTree1->SetSelected(d.ElTree1->Items().RootItem(1));
    EXPECT_EQ(shownPages(d), (std::vector<std::string>{"CFG_2", "CFG_6"}));
    d.ElTree1->SetSelected(d.ElTree1->Items().RootItem(2));
    EXPECT_EQ(shownPages(d), std::vector<std::string>{"CFG_7"});
}

TEST_F(SettingsDialogTest, NoCaptionOfTheShippedTextsIsMissing)
{
    loadSettings("");
    TColorSet& d = showDialog();
    std::vector<std::string> missing;
    for (QLabel* label : d.findChildren<QLabel*>())
        if (label->text().contains("???"))
            missing.push_back(label->objectName().toStdString());
    for (QAbstractButton* button : d.findChildren<QAbstractButton*>())
        if (button->text().contains("???"))
            missing.push_back(button->objectName().toStdString());
    for (QWidget* widget : d.findChildren<QWidget*>())
        if (auto* button = dynamic_cast<TzColorBtn*>(widget); button != nullptr && button->Caption().find("???") != std::string::npos)
            missing.push_back(button->objectName().toStdString());
    for (QComboBox* list : d.findChildren<QComboBox*>())
        for (int i = 0; i < list->count(); ++i)
            if (list->itemText(i).contains("???"))
                missing.push_back(list->objectName().toStdString());
    for (int i = 0; i < d.ElTree1->Items().RootCount(); ++i)
        if (d.ElTree1->Items().RootItem(i)->Text().find("???") != std::string::npos)
            missing.push_back("ElTree1 item " + std::to_string(i));
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
    EXPECT_EQ(d.Control<QAbstractButton>("zcCheckBox1")->text().toStdString(), "Scout Serie als erstes laden");
    EXPECT_EQ(d.Control<QAbstractButton>("ElCheckBox4")->text().toStdString(),
              "Übersichtsbild bei 100% Ansicht anzeigen");
}

} // namespace
