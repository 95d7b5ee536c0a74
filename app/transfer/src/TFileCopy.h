#pragma once
// The copy window "Bilder kopieren": copies a list of image files into a
// folder while it shows its progress. Local files are copied; images that
// only exist in the server archive are downloaded in chunks over the "DATA"
// server's connections. Instead of the DICOM files, each frame can be
// rendered by a hidden viewer as the viewer paints a tile and written as a
// BMP or JPEG file; a DICOM copy can end with the folder's index
// "content.inv".
//
// A caller makes a window, sets the fields, calls ShowModal and frees it.
// The copy starts from the first timer tick, so the window is visible
// first; it runs on the GUI thread but lets messages through between steps
// so that "Abbrechen" works, and the window closes itself when done. The
// process entry makes one at start-up that is never shown. GUI thread only.

#include "TForm.h"
#include "TQVString.h"

#include <cstdint>
#include <memory>
#include <vector>

class QLabel;
class TFORM_MAIN;
class TTimer;
class TVistaOptik;
class TzColorBtn;
class TzGauge;
struct ProgramContext;
struct QVIODServer;

class TFileCopy : public TForm
{
public:
    // context: its store holds the images a conversion renders (none is
    // converted while it has no store).
    TFileCopy(QWidget* parent, ProgramContext& context);
    ~TFileCopy() override;

    // The source files, one per line (line feeds; empty lines ignored).
    TQVString fileList;
    // Optional list of what was written, for callers that must act on the
    // copies: every DICOM file name is added, a blank after each.
    TQVString* copiedNames = nullptr;
    // The folder receiving the files, ending in "/".
    TQVString targetFolder;
    // The lines are references of the server archive.
    bool archiveSource = false;
    // After a DICOM copy, write "content.inv" into the target folder.
    bool createIndex = true;
    // 0 DICOM files as they are, 1 bitmaps, 2 JPEG files.
    int32_t outputFormat = 0;
    // Converted images show the text overlay, orientation marks and scale.
    bool withAnnotations = false;
    // 0 the image's own size; 1, 2, 3: 500, 800, 1000 pixels square.
    int32_t sizeIndex = 0;
    // JPEG quality 100 - 10 x index (0 to 9).
    int32_t qualityIndex = 0;
    // Bitmap depth: 0 24 bits per pixel, otherwise 32.
    int32_t colourIndex = 0;
    // Set by "Abbrechen".
    bool stopRequested = false;
    // The image files the run wrote into the target folder (copies, fetched
    // DICOM files and converted frames; the index not counted).
    int32_t FilesWritten() const { return m_written; }
    // "121 Dateien wurden nach <folder> geschrieben." for the user, followed
    // by what the run did not write: the files (the first few by name, each
    // with its reason) and the folder's index.
    TQVString WrittenFilesText() const;
    // Whether the run left out a file or the index it was to write.
    bool SomethingNotWritten() const { return m_notWrittenCount > 0 || m_indexNotWritten; }

    QLabel* Label1 = nullptr;
    TzGauge* GAU_COMPL = nullptr;
    TzColorBtn* btnCancel = nullptr;
    TVistaOptik* Skin = nullptr;

    // Shows the window and returns once the run has closed it.
    void ShowModal();
    // Makes the one-shot timer of the run (100 ms).
    void FormShow();
    // The run (the timer's event; once).
    void CopyTimerTimer(TTimer* sender);
    // "Abbrechen": the current file is finished, then the run ends.
    void btnCancelClick();

    // Fetches one archive file into `target` (a file MakeTargetName made):
    // pieces of PieceSize bytes requested in order and appended. False when
    // nothing came (the target is then deleted), when the fetch was cut
    // short, or when the target cannot be written; pieces that arrived whole
    // stay.
    bool FetchFromArchive(const TQVString& reference, const TQVString& target);
    // folder + name + extension, else folder + name + i + extension for i =
    // 0 ... 50000: the first name not taken, made there and then as an empty
    // file (exclusively; 0600 below the work folder). Empty, with an ERROR
    // line, when every candidate is taken or the file cannot be made.
    static TQVString MakeTargetName(const TQVString& folder, const TQVString& name, const TQVString& extension);
    // Renders every frame of the DICOM file and writes it as a bitmap
    // (format 1) or JPEG file (format 2) into the folder. The number of
    // files that failed (the source unreadable counts as one).
    int32_t ConvertImage(const TQVString& source, const TQVString& folder, int32_t format, bool annotations);

    // The size of one archive piece: 30 MiB and one byte.
    static constexpr int32_t PieceSize = 31457281;
    // The hidden viewer that renders the frames (made at the first
    // conversion, then reused).
    std::unique_ptr<TFORM_MAIN> renderViewer;

private:
    void setProgress(const TQVString& caption, int32_t done, int32_t total);
    void processMessages();
    bool stopped() const;
    // Copies a local file into a made target; false (logged) on failure.
    bool copyLocalFile(const TQVString& source, const TQVString& target);
    void writeIndex(int32_t& failures);
    void clearRequestedFlags();
    // Notes a file of the list (or a frame of it) that was not written, and
    // why (for the user).
    void notWritten(const TQVString& name, const TQVString& reason);

    // A file not written and why.
    struct NotWritten
    {
        TQVString Name;
        TQVString Reason;
    };

    ProgramContext& m_context;
    TTimer* m_copyTimer = nullptr;
    bool m_ran = false;
    int32_t m_written = 0;
    // The first few files not written, and how many there were.
    std::vector<NotWritten> m_notWritten;
    int32_t m_notWrittenCount = 0;
    bool m_indexNotWritten = false;
    // Why the last copy or fetch failed (for the user).
    TQVString m_failure;
};

extern TFileCopy* FileCopy;
