#include "CurrentArchive.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include "ArchiveStore.h"
#include "platform/Messages.h"
#include "platform/RecordChannels.h"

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

void CurrentArchive::SetArchiveLabels(const QString& nnn, const QString& name, const QString& description)
{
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
        platform::putRecord(DirectoryExtChannel, n, ext);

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
    bool marker = DirectoryMarkerExists();
    const bool directory = OpenDirectory();
    if (!marker && directory) {
        const auto first = platform::getRecord<ArchiveDefinition>(DirectoryChannel, 1);
        if (first.inUse())
            marker = WriteDirectoryMarker();  // the directory is initialised: only its marker was lost
    }
    if (!marker || !directory)
        return false;
    const auto def = platform::getRecord<ArchiveDefinition>(DirectoryChannel, 1);
    auto ext = platform::getRecord<ArchiveDefinitionExt>(DirectoryExtChannel, 1);
    NormaliseArchiveExt(ext);  // a description read as NUL bytes shows as blank
    CurrentArchive::instance().SetArchiveLabels(QStringLiteral("001"), def.Name.text(), ext.Description.text());
    OpenArchive();
    return true;
}

}  // namespace store
