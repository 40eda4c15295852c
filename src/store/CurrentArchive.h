#pragma once
// The current archive: its number and name as the main window's `stabili` shows them, its description for
// `Label2`, its four record files on their channels, and an epoch that changes whenever another archive
// becomes current. Windows that work on one archive remember the epoch they loaded under and are closed as
// by their cancelling button (archiveSwitching) before the files of another archive are opened.
#include <QObject>
#include <QString>

#include <functional>

#include "Records.h"

namespace store {

// What the main window's archive box shows.
struct ArchiveLabels {
    QString stabili;
    int stabiliTop = 270;
    QString label2;
    int label2Top = 30;
};

inline const QString NoArchiveCaption = QStringLiteral("000 Nessuno archivio selezionato");

class CurrentArchive : public QObject {
    Q_OBJECT
public:
    static CurrentArchive& instance();

    const ArchiveLabels& labels() const { return m_labels; }
    // The caption of `stabili`.
    QString stabili() const { return m_labels.stabili; }
    // The first three characters of `stabili`.
    QString number() const { return m_labels.stabili.left(3); }
    // Their numeric value; 0 when no archive is current.
    int numberValue() const;
    // The archive's name as `stabili` shows it (after the first four characters, trimmed).
    QString name() const;
    // Changes whenever the files of another archive are opened.
    quint64 epoch() const { return m_epoch; }
    // The number whose files are open on channels 1, 2, 5 and 15 ("" when none).
    QString openNumber() const { return m_openNumber; }

    // Back to "no archive" (start of a run); closes the archive's files.
    void reset();

    // The rule that writes `stabili` and `Label2`: number, name as stored, description as stored (NUL bytes
    // show as blanks).
    void SetArchiveLabels(const QString& nnn, const QString& name, const QString& description);

    // Closes the current archive's files before the files of archive nnn are opened; when nnn is another
    // archive, first tells the windows bound to the previous one and moves to a new epoch.
    void beginOpening(const QString& nnn);
    // Records that the files of nnn are open (or none, with an empty nnn).
    void finishOpening(const QString& nnn);
    // The files of the current archive are about to be replaced (a restore): the windows bound to it close as
    // when another archive becomes current, its files are closed and the epoch moves on.
    void replacingFiles();

signals:
    void labelsChanged();
    // Sent before the files of another archive are opened: bound windows close without writing.
    void archiveSwitching();

private:
    CurrentArchive();
    ArchiveLabels m_labels;
    quint64 m_epoch = 1;
    QString m_openNumber;
};

// Ties a window to the archive current now: when another archive becomes current, cancel() runs (the
// window's cancelling button) before any file of the new archive is opened.
void bindToCurrentArchive(QObject* window, std::function<void()> cancel);

// Ties a window's unconfirmed work to the archive current now: `pending` tells what the window holds that
// is not yet stored ("La scheda in inserimento non è stata confermata"), or nothing. While it tells
// something, the archive selection refuses to make another archive current, which would close the window
// and drop the work.
void holdArchiveWhile(QObject* window, std::function<QString()> pending);
// What an open window holds unconfirmed on the current archive (the first that tells); empty when nothing.
QString UnconfirmedWork();

// Brings an extension record up to date: when its Marker is not 99, the groups of fields 16 to 20 get type
// 0, length 60 and blank reserved text, the nine lines and the reserved area become blank and the Marker 99.
// Labels and description keep what they held (NUL bytes count as blanks). Returns whether it changed.
bool NormaliseArchiveExt(ArchiveDefinitionExt& ext);

// Reads the definition of archive `n` and its extension from the directory files into `def` and `ext`; a
// record that cannot be read leaves what `def` or `ext` held.
void ReadArchiveDefinition(int n, ArchiveDefinition& def, ArchiveDefinitionExt& ext);

// Outcome of opening the archive named by `stabili`.
struct OpenOutcome {
    QStringList failedFiles;        // files that could not be opened
    bool extraFileCreated = false;  // a missing ".dte" was created with filler records
    bool extraFileFailed = false;   // writing those records failed
    // The header file held no whole record while the card file holds cards: its count was taken from the
    // card file (up to its last record that holds a card) and written back.
    bool headerRebuilt = false;
    int rebuiltCount = 0;
    // An empty or missing ".srt" beside cards (a backup restored without it) got its keys again from the card
    // file, to be sorted at its first use; or writing them failed.
    bool indexRebuilt = false;
    bool indexFailed = false;
};

// Opens the file set of the archive named by `stabili`: normalises its extension record, opens its four
// record files, creates a missing card extra file with one filler record per card and fills an empty sort
// index with the cards' keys in record order (NeedsSort 1, nothing said). A card extra file
// that exists but cannot be opened is reported and left alone. A header file that is missing its record
// (empty, or cut short) beside a card file that holds cards gets its count back from the card file, with
// NeedsSort 1, and the user is told; when that count cannot be written back, the header stays closed, so
// that no command takes the archive for empty and writes a new card over a stored one.
OpenOutcome OpenArchive();

// Opens the archive directory for the run and makes archive 001 current. Returns false only on a first run
// (no directory marker, and slot 1 free or the directory absent or empty): nothing is opened then and the
// caller shows the creation window. A missing marker while slot 1 is in use is written again. A directory
// file or marker that is there but cannot be opened or read, or a marker that cannot be written again, is
// reported (naming the file); archive 001 is still opened when slot 1 can be read, and true is returned.
bool OpenArchiveList();

}  // namespace store
