#include "TImagePrinter.h"

#include "EscapeAction.h"
#include "LayoutMetrics.h"
#include "PrintTemplateList.h"
#include "QVEnvironment.h"
#include "QVLanguage.h"
#include "QVLog.h"
#include "TAnchors.h"
#include "TElPageControl.h"
#include "TVistaOptik.h"
#include "TzColorBtn.h"
#include "TzComboBox.h"
#include "ToolFormWindow.h"

#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>

#include <algorithm>
#include <array>
#include <climits>
#include <map>
#include <utility>
#include <vector>

TImagePrinter* ImagePrinter = nullptr;
TQVString SpoolPath;

namespace {

constexpr int32_t PrintFormWidth = 1081;
constexpr int32_t PrintFormHeight = 784;
constexpr int32_t PrintSkinGlyph = 310;
// The edit colour of the tool forms (TColor 10982219).
const QColor CopyCountColor{75, 147, 167};
// The buttons of the left column; the right one of a row ends at
// ButtonRowEnd, two in a row stand ButtonGap apart.
constexpr int32_t ButtonWidth = 145;
constexpr int32_t ButtonHeight = 36;
constexpr int32_t ButtonRowEnd = 321;
constexpr int32_t ButtonGap = 6;
// The inside of the white frames' right side, and the room kept between a
// text and its control's edges or the next control.
constexpr int32_t ColumnInnerRight = 338;
constexpr int32_t TextGap = 4;

// The combo the template reader fills.
class PrintTemplateCombo final : public ITemplateList
{
public:
    explicit PrintTemplateCombo(TzComboBox& combo) : m_combo(combo) {}
    TQVString Text() override { return m_combo.Text(); }
    void Clear() override { m_combo.clear(); }
    void Add(const TQVString& name) override { m_combo.AddItem(name); }
    void Select(int32_t index) override { m_combo.SetItemIndex(index); }

private:
    TzComboBox& m_combo;
};

QLabel* MakePrintLabel(QWidget* parent, const char* name, int32_t text, int32_t left, int32_t top)
{
    auto* label = new QLabel(QString::fromStdString(GetUiText(text)), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(left, top);
    label->adjustSize();
    return label;
}

TzComboBox* MakePrintCombo(QWidget* parent, const char* name, const QRect& place)
{
    auto* combo = new TzComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setGeometry(place);
    combo->setFocusPolicy(Qt::ClickFocus);
    return combo;
}

TzColorBtn* MakePrintButton(QWidget* parent, const char* name, int32_t text, int32_t left, int32_t top)
{
    auto* button = new TzColorBtn(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->SetCaption(GetUiText(text));
    button->setGeometry(left, top, ButtonWidth, ButtonHeight);
    return button;
}

QRadioButton* MakePrintRadio(QWidget* parent, const char* name, int32_t text, const QRect& place)
{
    auto* radio = new QRadioButton(QString::fromStdString(GetUiText(text)), parent);
    radio->setObjectName(QString::fromLatin1(name));
    radio->setGeometry(place);
    return radio;
}

} // namespace

const std::vector<TQVString>& PrintGridLayouts()
{
    static const std::vector<TQVString> layouts = {
        "1 x 1", "1 x 2", "2 x 1", "2 x 2", "2 x 3", "3 x 2", "3 x 3", "3 x 4", "3 x 5", "4 x 3", "4 x 4",
        "4 x 5", "4 x 6", "5 x 3", "5 x 4", "5 x 5", "5 x 6", "6 x 4", "6 x 5", "6 x 8", "8 x 6"};
    return layouts;
}

TImagePrinter::TImagePrinter(QWidget*) : TForm(nullptr)
{
    setObjectName(QStringLiteral("ImagePrinter"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    resize(PrintFormWidth, PrintFormHeight);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, SkinBaseColor);
    colours.setColor(QPalette::WindowText, Qt::white);
    setPalette(colours);
    QFont font(QStringLiteral("Tahoma"));
    setFont(font);
    LoadedSeriesList.fill(-1);

    Label1 = MakePrintLabel(this, "Label1", 760, 48, 47);
    zcComboBox3 = MakePrintCombo(this, "zcComboBox3", QRect(39, 77, 289, 21));
    zcComboBox3->SetDropDownCount(40);
    for (const TQVString& layout : PrintGridLayouts())
        zcComboBox3->AddItem("Orientierung  " + layout);
    zcComboBox3->SetItemIndex(-1);
    rbVorPor = MakePrintRadio(this, "rbVorPor", 96, QRect(70, 118, 56, 17));
    rbVorPor->setChecked(true);
    rbVorLan = MakePrintRadio(this, "rbVorLan", 97, QRect(184, 118, 73, 17));
    Label2 = MakePrintLabel(this, "Label2", 109, 48, 234);
    zcComboBox2 = MakePrintCombo(this, "zcComboBox2", QRect(38, 275, 289, 21));
    btnVorEdit = MakePrintButton(this, "btnVorEdit", 112, 176, 326);
    btnNeueSeite = MakePrintButton(this, "btnNeueSeite", 762, 23, 460);
    btnSeiteL = MakePrintButton(this, "btnSeiteL", 99, 174, 460);
    btnReset = MakePrintButton(this, "btnReset", 763, 23, 502);
    edCopyCount = new QLineEdit(QStringLiteral("1"), this);
    edCopyCount->setObjectName(QStringLiteral("edCopyCount"));
    edCopyCount->setGeometry(24, 582, 42, 21);
    QPalette editColours = edCopyCount->palette();
    editColours.setColor(QPalette::Base, CopyCountColor);
    edCopyCount->setPalette(editColours);
    Label26 = MakePrintLabel(this, "Label26", 761, 80, 585);
    PrinterList = MakePrintCombo(this, "PrinterList", QRect(24, 637, 303, 21));
    BtnPrint = MakePrintButton(this, "BtnPrint", 108, 176, 685);

    ElPageControl1 = new TElPageControl(this);
    ElPageControl1->setObjectName(QStringLiteral("ElPageControl1"));
    ElPageControl1->setGeometry(356, 44, 701, 727);
    SetAnchors(ElPageControl1, akLeft | akTop | akRight | akBottom);
    ElPageControl1->ActiveTabColor = SkinBaseColor;
    ElPageControl1->InactiveTabColor = SkinBaseColor;
    ElPageControl1->TabBkColor = SkinBaseColor;
    ElPageControl1->Color = SkinBaseColor;
    QFont tabFont(QStringLiteral("Tahoma"));
    tabFont.setPixelSize(16);
    ElPageControl1->setFont(tabFont);

    // The frames around the grid and template groups.
    QRect frames[10] = {{20, 30, 320, 2},  {20, 30, 2, 130},  {338, 30, 2, 130}, {20, 158, 320, 2},
                        {20, 218, 320, 2}, {20, 218, 2, 160}, {338, 218, 2, 160}, {20, 376, 320, 2},
                        {20, 440, 320, 2}, {20, 620, 320, 2}};
    // The skin's caption grows with the program's font and would hide the
    // grid group's top edge: the edge goes below it, the sides start there.
    const int32_t frameTop = std::min(std::max(30, SkinTitleSize + 2), Label1->y() - 4);
    for (int32_t i = 0; i < 3; ++i)
        frames[i].setTop(frameTop);
    frames[0].setHeight(2);
    for (int32_t i = 0; i < 10; ++i) {
        auto* frame = new QWidget(this);
        frame->setObjectName(QString::fromStdString("Panel" + std::to_string(i + 1)));
        frame->setGeometry(frames[i]);
        frame->setAutoFillBackground(true);
        QPalette white = frame->palette();
        white.setColor(QPalette::Window, Qt::white);
        frame->setPalette(white);
        frame->lower();
    }

    zcComboBox3->OnChange = [this] { zcComboBox3Change(); };
    zcComboBox2->OnChange = [this] { zcComboBox2Change(); };
    PrinterList->OnChange = [this] { PrinterListChange(); };
    QObject::connect(rbVorPor, &QRadioButton::clicked, this, [this] { rbVorPorClick(); });
    QObject::connect(rbVorLan, &QRadioButton::clicked, this, [this] { rbVorLanClick(); });
    btnVorEdit->OnClick = [this] { ElPopupButton3Click(); };
    btnNeueSeite->OnClick = [this] { ElPopupButton1Click(); };
    btnSeiteL->OnClick = [this] { ElPopupButton2Click(); };
    btnReset->OnClick = [this] { btnResetClick(btnReset); };
    BtnPrint->OnClick = [this] { ElPopupButton4Click(); };

    // Before the skin, which calls the form's own handlers first.
    OnShow = [this] { FormShow(); };
    OnResize = [this] { FormResize(); };
    Skin = new TVistaOptik(this, PrintSkinGlyph, false, false, false, false, false, 0, 0);
    Skin->ThemePageControl(ElPageControl1);
    for (TzColorBtn* button : {btnVorEdit, btnNeueSeite, btnSeiteL, btnReset, BtnPrint})
        Skin->ThemeColorButton(button);
    for (TzComboBox* combo : {zcComboBox3, zcComboBox2, PrinterList})
        Skin->ThemeComboBox(combo);
    Skin->SetCaption(GetUiText(92));
    // The skin gives the form the program's font, larger than the design's:
    // the labels and the orientation buttons are sized again to show their
    // whole texts, never smaller than the design.
    for (QLabel* label : {Label1, Label2, Label26})
        label->adjustSize();
    for (QRadioButton* radio : {rbVorPor, rbVorLan})
        radio->resize(radio->size().expandedTo(radio->sizeHint()));
    fitToTexts();

    m_templateList = std::make_unique<PrintTemplateCombo>(*zcComboBox2);
    m_paperPrinters = MakeSystemPrinterSource();
    SetEscapeAction(this, [this] { Close(); });
    m_handle = RegisterToolFormWindow(this, "TImagePrinter", nullptr);
}

TImagePrinter::~TImagePrinter()
{
    PrinterDC.reset();
    ForgetToolFormWindow(this);
}

void TImagePrinter::Initialize()
{
    if (m_initialized)
        return;
    m_initialized = true;
    QV_LOG(QV_LOG_TRACE, "Initialize");
    SpoolPath = GetSpoolDirectory();
    QV_LOG(QV_LOG_DEBUG, "Spool Path: " << SpoolPath);
    LookForPrinters();
    if (PrinterList->count() > 0)
        PrinterList->SetItemIndex(0);
    if (!SpoolPath.empty() && !QDir().mkpath(QString::fromStdString(SpoolPath)))
        QV_LOG(QV_LOG_ERROR, "Initialize: cannot create the spool folder " << SpoolPath);
}

ITemplateList* TImagePrinter::TemplateList()
{
    return m_templateList.get();
}

void TImagePrinter::fitToTexts()
{
    // The column's design places, before anything moves: the controls and
    // the white frames around them.
    std::vector<QWidget*> column{Label1,      zcComboBox3, rbVorPor,     rbVorLan,  Label2,
                                 zcComboBox2, btnVorEdit,  btnNeueSeite, btnSeiteL, btnReset,
                                 edCopyCount, Label26,     PrinterList,  BtnPrint};
    for (int32_t i = 1; i <= 10; ++i)
        if (auto* frame = findChild<QWidget*>(QStringLiteral("Panel%1").arg(i), Qt::FindDirectChildrenOnly))
            column.push_back(frame);
    std::vector<std::pair<QWidget*, QRect>> design;
    for (QWidget* control : column)
        design.emplace_back(control, control->geometry());
    const int32_t countHeight = edCopyCount->height();
    const auto isFrame = [](const QWidget* control) { return control->objectName().startsWith("Panel"); };

    // Across: the buttons as wide as the longest caption, "Quer" right
    // of "Hoch", every text and list inside the frames; the column
    // widens by what they need more.
    const std::array<TzColorBtn*, 5> buttons{btnVorEdit, btnNeueSeite, btnSeiteL, btnReset, BtnPrint};
    int32_t buttonWidth = ButtonWidth;
    for (const TzColorBtn* button : buttons)
        buttonWidth = std::max(
            buttonWidth,
            QFontMetrics(button->font()).horizontalAdvance(QString::fromStdString(button->Caption())) +
                2 * TextGap);
    const int32_t landscapeX = std::max(rbVorLan->x(), rbVorPor->x() + rbVorPor->width() + TextGap);
    int32_t extra = 2 * (buttonWidth - ButtonWidth);
    const auto reach = [&extra](int32_t right) {
        extra = std::max(extra, right + TextGap - ColumnInnerRight);
    };
    reach(landscapeX + rbVorLan->width());
    for (const QLabel* label : {Label1, Label2, Label26})
        reach(label->x() + label->width());
    for (const TzComboBox* combo : {zcComboBox3, zcComboBox2, PrinterList})
        reach(combo->x() + combo->sizeHint().width());

    // Down: the lists, buttons and the copy count as high as their texts
    // (grown, with room for their frames), the captions and the
    // orientation buttons in the room above the next control. What a row grows by moves everything below its top; the
    // skin's caption, grown with the text, moves the whole column below it.
    const auto heightFor = [](const QWidget* control) {
        const int32_t text = QFontMetrics(control->font()).height();
        if (dynamic_cast<const TzColorBtn*>(control) != nullptr)
            return std::max(control->height(), text + 2 * TextGap);
        return text > control->height() ? text + TextGap : control->height();
    };
    const auto nextTopBelow = [&design](int32_t top) {
        int32_t next = INT_MAX;
        for (const auto& [control, place] : design)
            if (place.top() > top)
                next = std::min(next, place.top());
        return next;
    };
    std::map<int32_t, int32_t> growthAt;
    std::map<const QWidget*, int32_t> heights;
    for (const auto& [control, place] : design) {
        if (isFrame(control))
            continue;
        int32_t growth = 0;
        if (qobject_cast<QLabel*>(control) != nullptr || qobject_cast<QRadioButton*>(control) != nullptr) {
            growth = place.top() + control->height() + TextGap - nextTopBelow(place.top());
        } else {
            heights[control] = heightFor(control);
            growth = heights[control] - place.height();
        }
        growthAt[place.top()] = std::max({growthAt[place.top()], growth, 0});
    }
    const int32_t down = std::max(0, SkinTitleSize + 2 + TextGap - Label1->y());
    const auto shiftAt = [&growthAt, down](int32_t y) {
        int32_t shift = down;
        for (const auto& [top, growth] : growthAt)
            if (top < y)
                shift += growth;
        return shift;
    };
    // "Quer" right of "Hoch" also where nothing else grows.
    rbVorLan->move(landscapeX, rbVorLan->y());
    if (extra <= 0 && shiftAt(INT_MAX) == 0)
        return;
    extra = std::max(extra, 0);

    for (const auto& [control, place] : design) {
        QRect moved = place.translated(0, shiftAt(place.top()));
        if (isFrame(control)) {
            // The lines widen, the right sides move, the sides lengthen by
            // what grew between their ends.
            if (place.height() <= 2)
                moved.setWidth(place.width() + extra);
            else
                moved.setBottom(place.bottom() + shiftAt(place.bottom()));
            if (place.left() >= ColumnInnerRight)
                moved.translate(extra, 0);
        } else if (const auto found = heights.find(control); found != heights.end()) {
            moved.setHeight(found->second);
        }
        if (dynamic_cast<TzComboBox*>(control) != nullptr)
            moved.setWidth(place.width() + extra);
        control->setGeometry(moved);
    }
    for (TzColorBtn* button : {btnNeueSeite, btnReset})
        button->resize(buttonWidth, button->height());
    btnSeiteL->setGeometry(btnNeueSeite->x() + buttonWidth + ButtonGap, btnSeiteL->y(), buttonWidth,
                           btnSeiteL->height());
    for (TzColorBtn* button : {btnVorEdit, BtnPrint})
        button->setGeometry(ButtonRowEnd + extra - buttonWidth, button->y(), buttonWidth, button->height());
    rbVorLan->move(landscapeX, rbVorLan->y());
    // The caption beside the count stands in the middle of its grown height.
    if (edCopyCount->height() > countHeight)
        Label26->move(Label26->x(), edCopyCount->y() + (edCopyCount->height() - Label26->height()) / 2);

    // The window grows by as much; the pages move right beside the column,
    // below the skin's caption, and grow as high as the window (their
    // anchors count from the grown window on).
    const int32_t grown = shiftAt(INT_MAX);
    resize(width() + extra, height() + grown);
    SetAnchors(ElPageControl1, akLeft | akTop | akRight | akBottom);
    QRect pages = ElPageControl1->geometry().translated(extra, 0).adjusted(0, 0, 0, grown);
    pages.setTop(std::max(pages.top(), SkinTitleSize));
    ElPageControl1->setGeometry(pages);
}

void TImagePrinter::FormResize()
{
    QV_LOG(QV_LOG_TRACE, "FormResize");
}

