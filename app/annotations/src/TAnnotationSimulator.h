#pragma once
// A developer's tool, not for users: typing image coordinates gives
// repeatable annotations on the active viewport's image, which mouse input
// cannot; it can also dump a block of the process's memory to a file. The
// start-up makes the single instance, hidden. GUI thread only.

#include "TForm.h"
#include "TQVString.h"
#include "WinWindows.h"

#include <array>
#include <cstdint>
#include <string>

class QLabel;
class TEdit;
class TElTree;
class TzColorBtn;
class TzComboBox;

class TAnnotationSimulator : public TForm
{
public:
    explicit TAnnotationSimulator(QWidget* owner);
    ~TAnnotationSimulator() override;

    TAnnotationSimulator(const TAnnotationSimulator&) = delete;
    TAnnotationSimulator& operator=(const TAnnotationSimulator&) = delete;

    // The window of the form in the window table (class "TAnnotationSimulator").
    HWND Handle() const { return m_handle; }

    // "anlegen": the annotation of the chosen kind through the typed points,
    // drawn on the first tile of the active viewport and kept in the list of
    // the current frame of that tile's image. Nothing without a kind, an
    // active viewport or a loaded image there.
    void btnCreateClick(QObject* sender);
    // "dump": Edit2 bytes of this process's memory from the address in Edit1
    // into the file DumpFilePath(). Nothing is reported.
    void dumpClick(QObject* sender);

    // TEMP + "/dump.dat".
    static TQVString DumpFilePath();
    // The bytes from `address` on, up to `count`, as far as they can be read
    // without a fault: an address that is not mapped gives none.
    static std::string ReadOwnMemory(uint64_t address, uint64_t count);

    QLabel* Label1 = nullptr;   // "Liste aller Annotations:"
    TElTree* ElTree1 = nullptr;
    QLabel* Label2 = nullptr;   // "Neue Annotations:"
    QLabel* Label3 = nullptr;   // "Typ:"
    TzComboBox* zcType = nullptr;
    std::array<QLabel*, 4> PointLabels{};   // "P1" to "P4"
    QLabel* LabelX = nullptr;
    QLabel* LabelY = nullptr;
    TEdit* P1X = nullptr;
    TEdit* P1Y = nullptr;
    TEdit* P2X = nullptr;
    TEdit* P2Y = nullptr;
    TEdit* P3X = nullptr;
    TEdit* P3Y = nullptr;
    TEdit* P4X = nullptr;
    TEdit* P4Y = nullptr;
    TzColorBtn* btnCreate = nullptr;
    TEdit* Edit1 = nullptr;
    TEdit* Edit2 = nullptr;
    TzColorBtn* dump = nullptr;

private:
    HWND m_handle = nullptr;
};

// The instance; null until the start-up sequence makes it.
extern TAnnotationSimulator* AnnotationSimulator;
