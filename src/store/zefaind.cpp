/*
 * A window for changing by hand two counters in the current archive's header record. Form_Load
 * reads the record into m_header, which then stands for the values shown. SaveHeaderCounters
 * validates both boxes, takes the archive's turn and compares three values for each counter:
 * shown, typed and now on file. Only changed counters are replaced, and a value altered meanwhile
 * by another copy stops the save once. The window closes after a successful save, or without
 * saving through "Esci".
 */
#include "zefaind.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>

#include "ArchiveDoor.h"
#include "ArchiveHeading.h"
#include "ArchiveStore.h"
#include "CurrentArchive.h"
#include "FormParts.h"
#include "platform/Controls.h"
#include "platform/Messages.h"
#include "platform/RecordChannels.h"

using namespace platform;

zefaind::zefaind(QWidget* parent) : Form(QStringLiteral("zefaind"), parent)
{
    setWindowTitle(QStringLiteral("Variazione indici"));
    resizeTwips(6840, 4200);

    auto* frame = new QGroupBox(QStringLiteral("Selezione archivi da aggiornare"), this);
    placeTwips(frame, 120, 60, 6600, 2100);
    auto* heading0 = new QLabel(QStringLiteral("Archivio"), frame);
    placeTwips(heading0, 240, 300, 3600, 240);
    auto* heading1 = new QLabel(QStringLiteral("Numero record"), frame);
    placeTwips(heading1, 4080, 300, 2000, 240);

    static const QString rows[2] = {QStringLiteral("Anagrafiche schede"), QStringLiteral("Non utilizzato")};
    for (int i = 0; i < 2; ++i) {
        Text1[i] = new TextBox(frame, 10);
        Text1[i]->setObjectName(arrayName(QStringLiteral("Text1"), i));
        placeTwips(Text1[i], 4080, 660 + 420 * i, 1800, 285);
        addCaption(frame, rows[i], Text1[i], 240, 690 + 420 * i, 3600, 240);
        // The index is captured by value because the handler runs long after the loop has ended.
        onLostFocus(Text1[i], [this, i] { Text1_LostFocus(i); });
    }
    connect(Text1[0], &TextBox::enterPressed, this, [this] { Text1[1]->setFocus(); });

    auto* msg = new QLabel(QStringLiteral("Fate molta attenzione nell'utilizzo di questa procedura: potreste "
                                          "danneggiare in maniera irreparabile gli archivi di lavoro!"),
                           this);
    msg->setObjectName(QStringLiteral("msg"));
    msg->setTextFormat(Qt::PlainText);
    msg->setWordWrap(true);
    QPalette pal = msg->palette();
    pal.setColor(QPalette::WindowText, Qt::red);
    msg->setPalette(pal);
    placeTwips(msg, 120, 2280, 6600, 600);

    static const QString captions[2] = {QStringLiteral("Esci"), QStringLiteral("Memorizza")};
    static const int lefts[2] = {5160, 3480};
    // Index 0 is "Esci" and 1 "Memorizza"; command3d4_Click relies on these numbers.
    for (int i = 0; i < 2; ++i) {
        auto* b = addPictureButton(this, QStringLiteral("bottone"), QStringLiteral("command3d4"), i, captions[i],
                                   lefts[i], 3120, 1560, 420);
        connect(b, &QAbstractButton::clicked, this, [this, i] { command3d4_Click(i); });
    }
    store::addVersionLabel(this, 120, 3240);
}

void zefaind::Form_Load()
{
    // The callback follows the path of "Esci", so a window closed this way saves nothing.
    store::bindToCurrentArchive(this, [this] { command3d4_Click(0); });
    centreOnScreen();
    LoadHeaderCounters();
    show();
    Text1[0]->setFocus();
    closeOnDeactivate();
    // Told only once the window is visible. It stays open, but SaveHeaderCounters refuses to write
    // while m_headerRead is false.
    if (!m_headerRead)
        msgBox(QStringLiteral("Impossibile leggere il file di testata dello schedario %1:\n%2\n\nI valori non "
                              "possono essere modificati.")
                   .arg(store::CurrentArchive::instance().number(),
                        QDir::toNativeSeparators(store::ArchiveFileName(store::CurrentArchive::instance().number(),
                                                                        QStringLiteral(".tot")))),
               Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
}

void zefaind::LoadHeaderCounters()
{
    // The whole record is kept, not just the two numbers, because saving compares against it to
    // tell which boxes the user changed.
    m_header = getRecord<store::ArchiveHeader>(store::HeaderChannel, 1, &m_headerRead);
    Text1[0]->setText(QString::number(int(m_header.CardCount)));
    Text1[1]->setText(QString::number(int(m_header.Reserved1)));
}

bool zefaind::checkBox(int index)
{
    // Only tests that the text converts; the value is read again when saving.
    if (store::CounterValue(Text1[index]->text()))
        return true;
    msgBox(QStringLiteral("Il numero di record o di documento non è valido"), Buttons::Ok, Icon::Critical,
           QStringLiteral("Attenzione"));
    Text1[index]->setFocus();
    return false;
}

// The result is not needed: checkBox itself shows the message and returns the focus to the box.
void zefaind::Text1_LostFocus(int index) { checkBox(index); }

bool zefaind::SaveHeaderCounters()
{
    // Both boxes are tested again here, since the values below are taken from them without another
    // test. It stops at the first bad one, so a single message appears.
    for (int i = 0; i < 2; ++i)
        if (!checkBox(i))
            return false;
    const QString nnn = store::CurrentArchive::instance().number();
    const QString path = QDir::toNativeSeparators(store::ArchiveFileName(nnn, QStringLiteral(".tot")));
    // Without a record read at the start there are no shown values to compare with, so a change
    // could not be told from an untouched box.
    if (!m_headerRead) {
        msgBox(QStringLiteral("Il file di testata dello schedario %1 non è stato letto: i valori non vengono "
                              "memorizzati.\n%2")
                   .arg(nnn, path),
               Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
        return false;
    }
    const std::int16_t typed[2] = {std::int16_t(*store::CounterValue(Text1[0]->text())),
                                   std::int16_t(*store::CounterValue(Text1[1]->text()))};
    // In the archive's turn, on the header as it stands now: another copy may have inserted cards since the
    // window read it. A box left as shown keeps what the file holds now; a changed box replaces the value only
    // when the file still holds the value shown.
    const store::ArchiveTurn turn;
    // The turn object lives until the function returns, so reading the header again, comparing and
    // writing all fall within the same turn.
    if (!turn.open()) {
        msgBox(turn.message(), Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
        return false;
    }
    store::ArchiveHeader header = turn.header();
    // These point into the local header copy, so an assignment through them changes the record
    // that putRecord writes.
    LeInt16* const now[2] = {&header.CardCount, &header.Reserved1};
    const LeInt16 shown[2] = {m_header.CardCount, m_header.Reserved1};
    bool changed[2];
    bool conflict = false;
    for (int i = 0; i < 2; ++i) {
        // Shown 120, typed 125: if the file still holds 120, 125 is written; if it holds 121, that
        // is a conflict. Typed 120 with 121 on file is neither, and 121 stays.
        changed[i] = typed[i] != shown[i];
        conflict = conflict || (changed[i] && *now[i] != shown[i]);
    }
    if (conflict) {
        // The values now on file become the ones shown: a second "Memorizza" writes the typed ones knowingly.
        m_header = header;
        // A changed box keeps what was typed. In the example, 121 is now the value shown and the
        // box still says 125, so the next "Memorizza" finds no conflict and writes 125, unless the
        // file has changed again.
        for (int i = 0; i < 2; ++i)
            if (!changed[i])
                Text1[i]->setText(QString::number(int(*now[i])));
        msgBox(QStringLiteral("I valori dello schedario %1 sono stati cambiati da un'altra postazione dopo l'apertura "
                              "di questa finestra: ora le schede sono %2 e il valore non utilizzato è %3.\nNulla è "
                              "stato memorizzato: premere di nuovo \"Memorizza\" per sostituirli con i valori "
                              "digitati.")
                   .arg(nnn)
                   .arg(int(header.CardCount))
                   .arg(int(header.Reserved1)),
               Buttons::Ok, Icon::Exclamation, QStringLiteral("Attenzione"));
        return false;
    }
    // Counts as success, so the window closes without touching the file.
    if (!changed[0] && !changed[1])
        return true;  // nothing to change
    for (int i = 0; i < 2; ++i)
        if (changed[i])
            *now[i] = typed[i];
    // The whole record is written, but its other fields come from the header just read in this
    // turn, not from the older m_header, so what other copies stored there is kept.
    if (!putRecord(store::HeaderChannel, 1, header)) {
        msgBox(QStringLiteral("Impossibile scrivere il file di testata dello schedario %1:\n%2").arg(nnn, path),
               Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
        return false;
    }
    return true;
}

void zefaind::command3d4_Click(int index)
{
    // A refused or failed save leaves the window open with the typed values, ready for another
    // try.
    if (index == 1 && !SaveHeaderCounters())
        return;
    unload();
}
