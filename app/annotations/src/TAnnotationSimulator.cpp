/*
 * Turns typed coordinates into annotations on the active viewer's image and copies a block of the
 * process's own memory to a file. The constructor builds the controls and connects the two
 * buttons. The create handler uses the selected list index as a row of the kinds table, builds the
 * object, computes its screen positions, paints it once, and only then moves it into the frame's
 * list and asks for a repaint. The dump handler is independent of the viewer: it parses an address
 * and a count, reads page by page and replaces the dump file.
 */
#include "TAnnotationSimulator.h"

#include "AnnotationViewer.h"
#include "PrivateFolder.h"
#include "QVAnnotationPointList.h"
#include "QVEnvironment.h"
#include "QVLog.h"
#include "QVNumberText.h"
#include "QVTextHelpers.h"
#include "TDataMan.h"
#include "TElTree.h"
#include "TImage.h"
#include "TVistaOptik.h"
#include "TzColorBtn.h"
#include "TzComboBox.h"
#include "ToolFormWindow.h"
#include "VclControls.h"

#include <QFont>
#include <QLabel>

#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

TAnnotationSimulator* AnnotationSimulator = nullptr;

namespace {

constexpr int SimulatorClientWidth = 782;
constexpr int SimulatorClientHeight = 478;
constexpr int32_t SimulatorSkinIcon = 0;

// One entry of the kind list: its text, the annotation's type code, whether
// it carries measurement values, and how many of the typed points it takes.
struct SimulatedKind {
    const char* text;
    int32_t type;
    // Chooses the class of the object made: true gives a QVAnnotationFloat, false a plain
    // QVAnnotationPointList.
    bool measured;
    // At most 4, because the form has four pairs of coordinate fields and btnCreateClick indexes
    // them with this count.
    int32_t points;
};

// The constructor fills the combo box in this order and btnCreateClick uses the item index as the
// row here, so the box must not be sorted or given other items.
constexpr std::array<SimulatedKind, 7> SimulatedKinds{{
    {"Linie", AnnotationLine, false, 2},
    {"Kreis", AnnotationEllipse, false, 2},
    {"Rechteck", AnnotationRectangle, false, 2},
    {"Distanz", AnnotationDistance, true, 2},
    {"Dichte", AnnotationDensity, true, 2},
    {"Pfeil", AnnotationArrow, false, 2},
    {"Winkel", AnnotationAngle, true, 4},
}};

QLabel* makeSimulatorLabel(QWidget* parent, const char* name, const char* text, int x, int y, int width)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(name);
    label->setGeometry(x, y, width, 20);
    label->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, SkinFontColor);
    label->setPalette(palette);
    return label;
}

TEdit* makeSimulatorEdit(QWidget* parent, const char* name, int x, int y, int width)
{
    auto* edit = new TEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(x, y, width, 22);
    // The skin's edit colour.
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, ThemeColor);
    palette.setColor(QPalette::Text, SkinFontColor);
    edit->setPalette(palette);
    return edit;
}

// The address as a decimal text: leading blanks, an optional "+", the digits
// up to the first other character (0 without digits), saturated at the
// largest 64-bit value.
uint64_t readAddress(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && qvnum::isCSpace(text[i]))
        ++i;
    if (i < text.size() && text[i] == '+')
        ++i;
    uint64_t value = 0;
    constexpr uint64_t Largest = std::numeric_limits<uint64_t>::max();
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const auto digit = static_cast<uint64_t>(text[i] - '0');
        // The test is made before multiplying, so the product cannot wrap. With value
        // 1844674407370955161 a digit 5 still fits and gives exactly the largest value,
        // 18446744073709551615; a digit 6 saturates. Once saturated, the value stays there for
        // every further digit.
        value = value > (Largest - digit) / 10 ? Largest : value * 10 + digit;
    }
    return value;
}

// The distance or angle of a live draw is measured between the input
// positions: the made points get the positions their image positions have on
// the tile for that draw, and afterwards the typed image positions again
// (the draw stores what the input positions give), without an input position.
class TypedPositionsForLiveDraw
{
public:
    // Needs the screen positions already computed, since it copies them into the input positions.
    // The number of points must not change during its lifetime, because the destructor finds the
    // saved positions by point index.
    explicit TypedPositionsForLiveDraw(QVAnnotationPointList& annotation, bool measuredBetweenPoints)
        : m_annotation(annotation)
    {
        for (int32_t n = 0; n < annotation.GetPointCount(); ++n) {
            QVAnnotationPoint* point = annotation.GetPoint(n);
            // Saved for every kind, including those whose input positions are left alone, since
            // the destructor restores the image positions in either case.
            m_typed.push_back({point->imageX, point->imageY});
            if (measuredBetweenPoints) {
                point->x = point->screenX;
                point->y = point->screenY;
            }
        }
    }
    // Runs when the block around the draw ends, also if the draw throws, so the annotation has its
    // typed positions back before it is stored.
    ~TypedPositionsForLiveDraw()
    {
        for (int32_t n = 0; n < m_annotation.GetPointCount(); ++n) {
            QVAnnotationPoint* point = m_annotation.GetPoint(n);
            // -1 is the input position btnCreateClick gives each new point, so the points end up
            // as they were made.
            point->x = -1;
            point->y = -1;
            point->imageX = m_typed[static_cast<size_t>(n)].first;
            point->imageY = m_typed[static_cast<size_t>(n)].second;
        }
    }
    // A copy would put the positions back a second time, possibly over later changes.
    TypedPositionsForLiveDraw(const TypedPositionsForLiveDraw&) = delete;
    TypedPositionsForLiveDraw& operator=(const TypedPositionsForLiveDraw&) = delete;

private:
    // A reference, not a copy: the annotation has to outlive this object.
    QVAnnotationPointList& m_annotation;
    std::vector<std::pair<int32_t, int32_t>> m_typed;
};

} // namespace

// The owner argument is ignored and the form has no parent, so no parent object deletes it.
TAnnotationSimulator::TAnnotationSimulator(QWidget*) : TForm(nullptr)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setFixedSize(SimulatorClientWidth, SimulatorClientHeight);
    SetCaption("Annotations");

    Label1 = makeSimulatorLabel(this, "Label1", "Liste aller Annotations:", 16, 40, 300);
    ElTree1 = new TElTree(this);
    ElTree1->setObjectName("ElTree1");
    ElTree1->setGeometry(16, 64, 420, 398);
    ElTree1->SetShowColumns(true);

    Label2 = makeSimulatorLabel(this, "Label2", "Neue Annotations:", 460, 40, 300);
    Label3 = makeSimulatorLabel(this, "Label3", "Typ:", 460, 72, 40);
    zcType = new TzComboBox(this);
    zcType->setObjectName("zcType");
    zcType->setGeometry(510, 70, 200, 24);
    for (const SimulatedKind& kind : SimulatedKinds)
        zcType->AddItem(kind.text);
    // Starts with nothing selected; btnCreateClick does nothing while the index is -1.
    zcType->SetItemIndex(-1);

    LabelX = makeSimulatorLabel(this, "LabelX", "x", 510, 108, 60);
    LabelY = makeSimulatorLabel(this, "LabelY", "y", 580, 108, 60);
    const char* pointNames[] = {"P1", "P2", "P3", "P4"};
    const char* pointLabelNames[] = {"LabelP1", "LabelP2", "LabelP3", "LabelP4"};
    const char* xNames[] = {"P1X", "P2X", "P3X", "P4X"};
    const char* yNames[] = {"P1Y", "P2Y", "P3Y", "P4Y"};
    // Holds the addresses of the member pointers, so the loop below can fill the members
    // themselves. Row i sits at y = 130 + 32 * i, that is 130, 162, 194 and 226.
    TEdit** xEdits[] = {&P1X, &P2X, &P3X, &P4X};
    TEdit** yEdits[] = {&P1Y, &P2Y, &P3Y, &P4Y};
    for (int i = 0; i < 4; ++i) {
        const int y = 130 + i * 32;
        PointLabels[static_cast<size_t>(i)] =
            makeSimulatorLabel(this, pointLabelNames[i], pointNames[i], 460, y + 1, 40);
        *xEdits[i] = makeSimulatorEdit(this, xNames[i], 510, y, 60);
        *yEdits[i] = makeSimulatorEdit(this, yNames[i], 580, y, 60);
    }
    btnCreate = new TzColorBtn(this);
    btnCreate->setObjectName("btnCreate");
    btnCreate->SetCaption("anlegen");
    btnCreate->setGeometry(660, 254, 100, 28);
    btnCreate->OnClick = [this] { btnCreateClick(btnCreate); };

    Edit1 = makeSimulatorEdit(this, "Edit1", 460, 420, 170);
    Edit2 = makeSimulatorEdit(this, "Edit2", 640, 420, 60);
    dump = new TzColorBtn(this);
    dump->setObjectName("dump");
    dump->SetCaption("dump");
    dump->setGeometry(710, 417, 56, 28);
    dump->OnClick = [this] { dumpClick(dump); };

    // Comes after the controls are made, because the theme calls need their pointers, and before
    // the form's font is set, which is meant to win over the skin's.
    auto* skin = new TVistaOptik(this, SimulatorSkinIcon, false, false, false, false, false, 0, 0);
    skin->ThemeTree(ElTree1, true);
    skin->ThemeComboBox(zcType);
    skin->ThemeColorButton(btnCreate);
    skin->ThemeColorButton(dump);
    // The form's own face over the skin's.
    QFont face(QStringLiteral("DejaVu Sans"));
    face.setPixelSize(11);
    setFont(face);

    m_handle = RegisterToolFormWindow(this, "TAnnotationSimulator", nullptr);
}

TAnnotationSimulator::~TAnnotationSimulator()
{
    // Counterpart of RegisterToolFormWindow in the constructor; without it the registration would
    // outlive the form.
    ForgetToolFormWindow(this);
    if (AnnotationSimulator == this)
        AnnotationSimulator = nullptr;
}

void TAnnotationSimulator::btnCreateClick(QObject*)
{
    const int32_t index = zcType->ItemIndex();
    if (index < 0 || index >= static_cast<int32_t>(SimulatedKinds.size()))
        return;
    const SimulatedKind& kind = SimulatedKinds[static_cast<size_t>(index)];

    // Owns the annotation until it is moved into the frame's list; each return before that
    // destroys it.
    std::unique_ptr<QVAnnotationPointList> annotation;
    if (kind.measured)
        annotation = std::make_unique<QVAnnotationFloat>(kind.type);
    else
        annotation = std::make_unique<QVAnnotationPointList>(kind.type);
    const std::array<std::pair<TEdit*, TEdit*>, 4> edits{{{P1X, P1Y}, {P2X, P2Y}, {P3X, P3Y}, {P4X, P4Y}}};
    for (int32_t n = 0; n < kind.points; ++n) {
        // Only the first kind.points rows are read, so text in P3 and P4 has no effect on a kind
        // with two points.
        const auto& [xEdit, yEdit] = edits[static_cast<size_t>(n)];
        QVAnnotationPoint* point = annotation->AddPoint(std::make_unique<QVAnnotationPoint>(-1, -1));
        QVAnnotationPoint::SetImagePosition(point, QVAtoi(xEdit->Text()), QVAtoi(yEdit->Text()));
    }

    IAnnotationViewer* viewer = AnnotationCalls.ActiveViewer ? AnnotationCalls.ActiveViewer() : nullptr;
    TDataMan* store = viewer != nullptr ? viewer->AnnotationStore() : nullptr;
    if (store == nullptr)
        return;
    const int32_t series = viewer->AnnotatedSeries();
    const int32_t image = viewer->FirstTileImage();
    // An image without this record is left alone; the current frame and the frame count are taken
    // from the record further down.
    const DataChange* change = store->HasDataChange(series, image);
    if (change == nullptr)
        return;

    // Has to precede the block below, which copies the screen positions into the input positions
    // for the draw.
    annotation->ComputeScreenPositions(viewer->AnnotationViewerObject(), series, image, 0, 0);
    if (TImage* tile = viewer->FirstAnnotatedTile(); tile != nullptr) {
        // Density carries values too, but its input positions stay at -1: only distance and angle
        // are measured between the points. The object lives just for this block, so the typed
        // positions are back before the annotation is stored.
        const TypedPositionsForLiveDraw typed(*annotation, kind.type == AnnotationDistance ||
                                                               kind.type == AnnotationAngle);
        annotation->Paint(viewer->AnnotationViewerObject(), tile, viewer->AnnotationBackground());
    }

    // Loaded once into a local, so the range check and the lookup see the same frame even if
    // another thread changes it meanwhile.
    int32_t frame = change->CurrentFrame.load();
    // A frame count of 0 is treated as 1, so frame 0 is always accepted. With 5 frames, 0 to 4
    // pass and 5 falls back to 0.
    if (frame < 0 || frame >= std::max(change->FrameCount, 1))
        frame = 0;
    tagFrameDataEx* data = store->GetFrameData(series, image, frame);
    if (data == nullptr)
        return;
    // Ownership passes to the frame's list and the local pointer is null afterwards. The repaint
    // follows so that it can include the new entry.
    data->Annotations.push_back(std::move(annotation));
    viewer->RepaintAnnotatedTiles();
}

TQVString TAnnotationSimulator::DumpFilePath()
{
    return GetTempDir() + "/dump.dat";
}

// Collects bytes until the count is reached or a read fails or comes up short, and returns what it
// has by then. The count is first cut to the bytes left up to the top of the address space: the
// highest address leaves 1. Address 0 omits the + 1, which would wrap the sum to 0.
std::string TAnnotationSimulator::ReadOwnMemory(uint64_t address, uint64_t count)
{
    std::string bytes;
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const uint64_t page = pageSize > 0 ? static_cast<uint64_t>(pageSize) : 4096u;
    // Never past the end of the address space.
    count = std::min(count, std::numeric_limits<uint64_t>::max() - address + (address == 0 ? 0 : 1));
    const pid_t self = ::getpid();
    uint64_t at = address;
    uint64_t left = count;
    // Page by page, so that what lies before the first unreadable page is
    // kept; the kernel reads for us and reports a hole instead of faulting.
    while (left > 0) {
        // The first step ends at a page boundary and later ones cover whole pages. With 4096-byte
        // pages, address 5000 and 10000 bytes, the steps are 3192, 4096 and 2712.
        const uint64_t step = std::min(left, page - at % page);
        const size_t before = bytes.size();
        bytes.resize(before + step);
        // The pointer is taken after the resize, which may have moved the string's buffer.
        iovec local{bytes.data() + before, static_cast<size_t>(step)};
        iovec remote{reinterpret_cast<void*>(static_cast<uintptr_t>(at)), static_cast<size_t>(step)};
        const ssize_t read = ::process_vm_readv(self, &local, 1, &remote, 1, 0);
        // The string was enlarged before the read, so a failed read has to cut those zero bytes
        // off again, or they would pass for memory contents.
        if (read <= 0) {
            bytes.resize(before);
            break;
        }
        bytes.resize(before + static_cast<size_t>(read));
        // A short read means the rest of this step could not be read, so going on would leave a
        // gap in the result.
        if (static_cast<uint64_t>(read) < step)
            break;
        at += step;
        left -= step;
    }
    return bytes;
}

void TAnnotationSimulator::dumpClick(QObject*)
{
    const uint64_t address = readAddress(Edit1->Text());
    const int32_t count = QVAtoi(Edit2->Text());
    // A negative count would become a huge number when made unsigned, so only positive counts
    // reach the read. Otherwise the bytes are empty and the file is still replaced, with no
    // contents.
    const std::string bytes = count > 0 ? ReadOwnMemory(address, static_cast<uint64_t>(count)) : std::string();

    // The process's memory holds keys and patient data: the file is made new
    // for this user alone; whatever stood under the name (a link included)
    // is removed, never written through.
    const std::string path = DumpFilePath();
    struct stat st {};
    // lstat looks at the name itself, so a link is removed and its target stays. A directory is
    // left in place. A failed removal is only logged, and the write is still tried.
    if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink(path.c_str()) != 0)
        QV_LOG(QV_LOG_WARN, "Memory dump: " << path << " not removed: " << std::strerror(errno));
    std::string error;
    if (!MakePrivateFile(path, bytes, 0600, error))
        QV_LOG(QV_LOG_WARN, "Memory dump not written: " << error);
}
