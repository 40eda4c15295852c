#include "CurrentArchive.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include "ArchiveStore.h"
#include "platform/Messages.h"
#include "platform/RecordChannels.h"
#include "platform/TextFile.h"

using platform::RecordChannels;

namespace store {

CurrentArchive& CurrentArchive::instance()
{
    static CurrentArchive c;
    return c;
}

CurrentArchive::CurrentArchive() { m_labels.stabili = NoArchiveCaption; m_labels.label2 = QStringLiteral("Archivio:"); }

int CurrentArchive::numberValue() const { return ArchiveNumberValue(m_labels.stabili); }

QString CurrentArchive::name() const { return m_labels.stabili.mid(4).trimmed(); }

void CurrentArchive::reset()
{
    if (!m_openNumber.isEmpty()) {
        emit archiveSwitching();
        ++m_epoch;
    }
    CloseArchiveFiles();
    m_openNumber.clear();
    m_labels = ArchiveLabels{};
    m_labels.stabili = NoArchiveCaption;
    m_labels.label2 = QStringLiteral("Archivio:");
    emit labelsChanged();
}

void CurrentArchive::SetArchiveLabels(const QString& nnn, const QString& storedName, const QString& storedDescription)
{
    // A text read as NUL bytes (past the end of a short directory) shows as blanks.
    QString name = storedName;
    name.replace(QChar(0), QLatin1Char(' '));
    QString description = storedDescription;
    description.replace(QChar(0), QLatin1Char(' '));
    m_labels.stabili = nnn + QLatin1Char(' ') + name;
    if (description.trimmed().isEmpty()) {
        m_labels.label2 = QStringLiteral("Schedario:");
        m_labels.label2Top = 30;
        m_labels.stabiliTop = 270;
    } else {
        m_labels.label2 = description;
        m_labels.label2Top = 270;
        m_labels.stabiliTop = 30;
    }
    emit labelsChanged();
}

void CurrentArchive::beginOpening(const QString& nnn)
{
    if (nnn != m_openNumber) {
        if (!m_openNumber.isEmpty())
            emit archiveSwitching();
        ++m_epoch;
    }
    CloseArchiveFiles();
    m_openNumber.clear();
}

void CurrentArchive::finishOpening(const QString& nnn) { m_openNumber = nnn; }

void CurrentArchive::replacingFiles()
{
    emit archiveSwitching();
    ++m_epoch;
    CloseArchiveFiles();
    m_openNumber.clear();
}

void bindToCurrentArchive(QObject* window, std::function<void()> cancel)
{
    QPointer<QObject> w = window;
    QObject::connect(&CurrentArchive::instance(), &CurrentArchive::archiveSwitching, window,
                     [w, cancel = std::move(cancel)] {
                         if (w)
                             cancel();
                     });
}

bool NormaliseArchiveExt(ArchiveDefinitionExt& ext)
{
    if (ext.Marker == ArchiveDefinitionExt::Initialised)
        return false;
    for (FieldDefinition& f : ext.Field) {
        f.Label.nulToBlank();
        f.Type = 0;
        f.Length = 60;
        f.Reserved.blank();
    }
    for (auto& l : ext.NoteLines)
        l.blank();
    for (auto& l : ext.ReservedLines)
        l.blank();
    ext.Description.nulToBlank();
    ext.Reserved.blank();
    ext.Marker = ArchiveDefinitionExt::Initialised;
    return true;
}

void ReadArchiveDefinition(int n, ArchiveDefinition& def, ArchiveDefinitionExt& ext)
{
    bool ok = false;
    const auto readDef = platform::getRecord<ArchiveDefinition>(DirectoryChannel, n, &ok);
    if (ok)
        def = readDef;
    const auto readExt = platform::getRecord<ArchiveDefinitionExt>(DirectoryExtChannel, n, &ok);
    if (ok)
        ext = readExt;
}

OpenOutcome OpenArchive()
{
    OpenOutcome out;
    CurrentArchive& cur = CurrentArchive::instance();
    const QString nnn = cur.number();
    const int n = cur.numberValue();
    cur.beginOpening(nnn);
    if (n < 1)
        return out;

    auto ext = platform::getRecord<ArchiveDefinitionExt>(DirectoryExtChannel, n);
    if (NormaliseArchiveExt(ext))
        platform::saveRecord(DirectoryExtChannel, n, ext);  // a failure is told, naming the file

    const QString extraPath = ArchiveFileName(nnn, QStringLiteral(".dte"));
    const bool extraExisted = QFileInfo::exists(extraPath);
    out.failedFiles = OpenArchiveFiles(nnn);

    if (!extraExisted && RecordChannels::isOpen(CardExtraChannel)) {
        // CreateCardExtraFile: one filler record per card, so that the extra file has as many records as
        // the card file before any card is shown.
        const auto header = platform::getRecord<ArchiveHeader>(HeaderChannel, 1);
        const CardExtraRecord filler = CardExtraRecord::blank(0);
        out.extraFileCreated = true;
        for (int r = 1; r <= header.CardCount; ++r)
            if (!platform::putRecord(CardExtraChannel, r, filler)) {
                out.extraFileFailed = true;
                break;
            }
    }
    cur.finishOpening(nnn);

    if (!out.failedFiles.isEmpty() || out.extraFileFailed) {
        QStringList paths = out.failedFiles;
        if (out.extraFileFailed && !paths.contains(extraPath))
            paths << extraPath;
        for (QString& p : paths)
            p = QDir::toNativeSeparators(p);
        platform::msgBox(QStringLiteral("Impossibile aprire o scrivere i file dello schedario %1:\n%2\n\n"
                                        "I file non sono stati modificati; verificarne i permessi.")
                             .arg(nnn, paths.join(QLatin1Char('\n'))),
                         platform::Buttons::Ok, platform::Icon::Critical, QStringLiteral("Attenzione"));
    }
    return out;
}

bool OpenArchiveList()
{
    // A marker that is there but cannot be read still tells that the directory is initialised.
    const QString markerPath = DirectoryPath(DirectoryMarkerName);
    const bool markerRead = DirectoryMarkerExists();
    const bool marker = markerRead || QFileInfo::exists(markerPath);
    OpenDirectory();
    QStringList failed;  // directory files that cannot be opened or read
    if (!markerRead && marker)
        failed << markerPath;
    if (!RecordChannels::isOpen(DirectoryChannel))
        failed << DirectoryPath(DirectoryFileName);
    if (!RecordChannels::isOpen(DirectoryExtChannel))
        failed << DirectoryPath(DirectoryExtFileName);
    bool firstRead = false;
    const auto def = platform::getRecord<ArchiveDefinition>(DirectoryChannel, 1, &firstRead);
    if (!firstRead && RecordChannels::isOpen(DirectoryChannel))
        failed << DirectoryPath(DirectoryFileName);

    // A first run: no marker, and a directory that is absent, empty or has slot 1 free.
    if (!marker && failed.isEmpty() && !def.inUse())
        return false;

    // Anything else is no first run, whatever failed: the creation window, which cannot be left without
    // creating an archive, is never shown for it.
    if (!failed.isEmpty()) {
        for (QString& p : failed)
            p = QDir::toNativeSeparators(p);
        platform::msgBox(QStringLiteral("Impossibile aprire o leggere l'elenco degli schedari:\n%1\n\n"
                                        "Verificare i permessi dei file; l'elenco non è stato modificato.")
                             .arg(failed.join(QLatin1Char('\n'))),
                         platform::Buttons::Ok, platform::Icon::Critical, QStringLiteral("Attenzione"));
    }
    const bool firstInUse = firstRead && def.inUse();
    // The directory is initialised: only its marker was lost.
    if (!marker && firstInUse && !WriteDirectoryMarker())
        platform::TextFile::reportSaveFailure(markerPath);
    if (!firstRead || (!marker && !firstInUse))
        return true;  // no archive 001 to open; the user has been told why

    auto ext = platform::getRecord<ArchiveDefinitionExt>(DirectoryExtChannel, 1);
    NormaliseArchiveExt(ext);  // a description read as NUL bytes shows as blank
    CurrentArchive::instance().SetArchiveLabels(QStringLiteral("001"), def.Name.text(), ext.Description.text());
    OpenArchive();
    return true;
}

}  // namespace store
