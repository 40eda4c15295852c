#include "brvnote.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cstring>
#include <memory>

#include "cards/CardEditing.h"
#include "cards/SortIndex.h"
#include "platform/Busy.h"
#include "platform/ComboChoice.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Messages.h"
#include "platform/Printer.h"
#include "platform/RecordChannels.h"
#include "richtext/FormattingToolbar.h"
#include "richtext/RichTextEditing.h"
#include "richtext/RichTextPrinting.h"
#include "richtext/Rtf.h"
#include "store/ArchiveDoor.h"
#include "store/ArchiveStore.h"
#include "store/CurrentArchive.h"
#include "store/FormParts.h"
#include "store/Globals.h"
#include "store/Records.h"

using namespace platform;

namespace {

constexpr int WindowWidth = 11400;
constexpr int WindowHeight = 8400;
const QString Title = QStringLiteral("Annotazioni");

// The system's reason for a failed read or write, in brackets after the file's name.
QString reason(const QString& error) { return error.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(error); }

}  // namespace

brvnote::brvnote(QWidget* parent) : Form(QStringLiteral("brvnote"), parent)
{
    setWindowTitle(Title);
    resizeTwips(WindowWidth, WindowHeight);

    richtext::AddFontLists(this, Combo3, Combo4);
    onChoice(Combo3, this, [this] { Combo3_Click(); });
    onChoice(Combo4, this, [this] { Combo4_Click(); });

    testo = new richtext::DocumentEdit(this, Title);
    connect(testo->document(), &QTextDocument::contentsChanged, this, [this] { m_edited = true; });
    placeTwips(testo, 120, 960, WindowWidth - 240, 6420);
    connect(testo, &QTextEdit::selectionChanged, this, &brvnote::testo_SelChange);
    connect(testo, &QTextEdit::cursorPositionChanged, this, &brvnote::testo_SelChange);

    Toolbar = new richtext::FormattingToolbar(this, testo);
    placeTwips(Toolbar, 0, 0, WindowWidth, 450);
    connect(Toolbar, &richtext::FormattingToolbar::keyClicked, this, &brvnote::Toolbar_ButtonClick);

    static const char* const captions[3] = {"Esci", "Stampa", "Imposta"};
    for (int i = 0; i < 3; ++i) {
        PictureButton* b = addPictureButton(this, QStringLiteral("bottone"), QStringLiteral("copi"), i,
                                            QString::fromLatin1(captions[i]), 120 + 1680 * i, 7560, 1560, 420);
        connect(b, &QAbstractButton::clicked, this, [this, i] { copi_Click(i); });
    }
    store::addVersionLabel(this, WindowWidth - 1740, 7680);
}

void brvnote::Form_Load()
{
    Toolbar->setKey(QStringLiteral("sx"), true);
    richtext::FillFontLists(Combo3, Combo4);

    const QString nnn = store::CurrentArchive::instance().number();
    const int record = store::CallValue.trimmed().toInt();
    // The notes belong to a stored card: without one there is no document to open.
    if (store::CallMode != 1 || record < 1 || record > store::MaxCards || store::ArchiveNumberValue(nnn) < 1) {
        unload();
        return;
    }
    // Another archive becoming current closes the editor as its close box does.
    store::bindToCurrentArchive(this, [this] { unload(); });
    // The card as it stands now: the notes are those of this card, and are stored only while its record still
    // holds it.
    RecordChannels::dropBuffers();
    bool ok = false;
    const auto header = getRecord<store::ArchiveHeader>(store::HeaderChannel, 1, &ok);
    const int count = ok ? std::clamp<int>(header.CardCount, 0, store::MaxCards) : 0;
    m_card.card = getRecord<store::CardRecord>(store::CardChannel, record, &ok);
    m_card.extra = getRecord<store::CardExtraRecord>(store::CardExtraChannel, record, &ok);
    if (record > count || m_card.card.isDeleted()) {
        // A deleted card's notes wait for its recovery; a record past the count holds no card.
        msgBox(record > count ? QStringLiteral("La scheda non fa più parte dello schedario: le annotazioni non "
                                               "possono essere aperte.")
                              : QStringLiteral("La scheda %1 è eliminata: le sue annotazioni non possono essere "
                                               "modificate.\nPer aprirle, recuperare prima la scheda con \"Recupera\".")
                                    .arg(cardName(m_card.card)),
               Buttons::Ok, Icon::Exclamation, Title);
        unload();
        return;
    }
    m_record = record;
    m_path = store::CardNotesFileName(record, nnn);
    // This copy's own change of the card (the card window's "Modifica") keeps the notes the card's.
    connect(&cards::CardWrites::instance(), &cards::CardWrites::modified, this,
            [this](int changed, const cards::ShownCard& before, const cards::ShownCard& after) {
                if (changed == m_record && sameCard(before, m_card))
                    m_card = after;
            });
    auto title = m_card.card.Field[0];
    title.nulToBlank();
    // The name as stored, without the blanks that fill its field.
    QString shown = QStringLiteral("Scheda: ") + title.text();
    while (shown.endsWith(QLatin1Char(' ')))
        shown.chop(1);
    setWindowTitle(shown);

    m_file.setPath(m_path);
    m_file.readNow();
    if (QFileInfo::exists(m_path)) {
        QString error;
        richtext::RtfIntegrity integrity = richtext::RtfIntegrity::Whole;
        if (!richtext::loadRtfFile(m_path, testo->document(), &error, &integrity)) {
            m_unread = true;
            testo->clear();
            msgBox(QStringLiteral("Impossibile leggere le annotazioni della scheda dal file %1%2.\nL'editor si apre "
                                  "vuoto; il file resta com'è finché le annotazioni non vengono memorizzate.")
                       .arg(QDir::toNativeSeparators(m_path), reason(error)),
                   Buttons::Ok, Icon::Exclamation, Title);
        } else if (integrity != richtext::RtfIntegrity::Whole) {
            m_partial = true;
            msgBox(QStringLiteral("Le annotazioni del file %1 non sono state lette per intero.\n%2\nIl file resta com'è "
                                  "finché le annotazioni non vengono memorizzate.")
                       .arg(QDir::toNativeSeparators(m_path), richtext::integrityNotice(integrity)),
                   Buttons::Ok, Icon::Exclamation, Title);
        }
    } else {
        testo->clear();
    }
    testo->document()->clearUndoRedoStacks();
    testo->document()->setModified(false);
    m_edited = false;
    QPalette white = testo->palette();
    white.setColor(QPalette::Base, Qt::white);
    testo->setPalette(white);
    testo->moveCursor(QTextCursor::Start);
    testo->setFocus();
    testo_SelChange();
}

void brvnote::Toolbar_ButtonClick(const QString& key) { Toolbar->run(key); }

void brvnote::testo_SelChange() { Toolbar->followSelection(); }

void brvnote::Combo3_Click() { richtext::ApplyFontName(testo, Combo3->currentText()); }

void brvnote::Combo4_Click() { richtext::ApplyFontSize(testo, Combo4->currentText()); }

void brvnote::copi_Click(int index)
{
    switch (index) {
    case 0: Esci(); break;
    case 1: Stampa(); break;
    case 2: Imposta(); break;
    default: break;
    }
}

void brvnote::Esci()
{
    if (msgBox(QStringLiteral("Memorizzare le modifiche?"), Buttons::YesNo, Icon::Question, Title) != Answer::Yes) {
        unload();
        return;
    }
    // A document that was read and not edited stays as it is, byte for byte (one read in part too).
    if (!m_unread && !m_edited && QFileInfo::exists(m_path)) {
        unload();
        return;
    }
    // A document that was not read whole is not replaced without a second word.
    if (m_partial &&
        msgBox(QStringLiteral("Le annotazioni del file %1 non sono state lette per intero: memorizzando, il file viene "
                              "sostituito dal testo dell'editor e ciò che non è stato letto va perso.\nSostituire il file?")
                   .arg(QDir::toNativeSeparators(m_path)),
               Buttons::YesNo, Icon::Exclamation, Title) != Answer::Yes)
        return;
    if (m_unread &&
        msgBox(QStringLiteral("Le annotazioni del file %1 non sono state lette: memorizzando, il file viene sostituito "
                              "dal testo dell'editor e il suo contenuto precedente va perso.\nSostituire il file?")
                   .arg(QDir::toNativeSeparators(m_path)),
               Buttons::YesNo, Icon::Exclamation, Title) != Answer::Yes)
        return;
    QString error;
    QByteArray rtf;
    {
        WaitCursor hourglass;
        rtf = richtext::writeRtf(testo->document());
    }
    // Under the archive's turn, in which the card's record must still hold the card the notes were opened for,
    // and the file's lock; another copy's document stored since this one was read is asked about.
    GuardedFile::Stored stored = GuardedFile::Stored::Refused;
    for (;;) {
        CardCheck check;
        stored = m_file.store(rtf, Title, &error, [&](std::shared_ptr<void>& hold) { return checkCard(check, hold); });
        if (stored != GuardedFile::Stored::Refused)
            break;
        if (!cardChanged(check))
            return;  // said why; the editor stays open with its text
    }
    if (stored == GuardedFile::Stored::TakeOther)
        takeOthersDocument();
    if (stored != GuardedFile::Stored::Written && stored != GuardedFile::Stored::Failed)
        return;  // the editor stays open
    if (stored == GuardedFile::Stored::Failed) {
        msgBox(QStringLiteral("Impossibile memorizzare le annotazioni nel file %1%2.\nIl file è rimasto com'era: "
                              "verificare lo spazio libero e i permessi, poi riprovare.")
                   .arg(QDir::toNativeSeparators(m_path), reason(error)),
               Buttons::Ok, Icon::Critical, Title);
        return;  // the editor stays open with its text
    }
    unload();
}

bool brvnote::sameCard(const cards::ShownCard& a, const cards::ShownCard& b)
{
    return std::memcmp(&a.card, &b.card, sizeof a.card) == 0 && std::memcmp(&a.extra, &b.extra, sizeof a.extra) == 0;
}

QString brvnote::cardName(const store::CardRecord& card)
{
    auto name = card.Field[0];
    name.nulToBlank();
    QString text = name.text();
    if (!text.isEmpty() && text[0] == QChar(cards::DeletedMarker))
        text.remove(0, 1);
    text = text.trimmed();
    return text.isEmpty() ? QStringLiteral("senza nome") : QStringLiteral("«%1»").arg(text);
}

// In the archive's turn: whether the record still holds the card the notes were opened for. The turn is kept in
// `hold` while the notes are written; otherwise `check` says what the record holds now.
bool brvnote::checkCard(CardCheck& check, std::shared_ptr<void>& hold)
{
    auto turn = std::make_shared<store::ArchiveTurn>();
    if (!turn->open()) {
        check.refusal = turn->message();
        return false;
    }
    const int count = std::clamp<int>(turn->header().CardCount, 0, store::MaxCards);
    if (m_record > count) {
        check.gone = true;
        return false;
    }
    bool cardRead = false, extraRead = false;
    cards::ShownCard now;
    now.card = getRecord<store::CardRecord>(store::CardChannel, m_record, &cardRead);
    now.extra = getRecord<store::CardExtraRecord>(store::CardExtraChannel, m_record, &extraRead);
    if (!cardRead || !extraRead) {
        check.refusal = QStringLiteral("Impossibile leggere il file %1.\nLe annotazioni non sono state memorizzate: "
                                       "verificare i permessi del file.")
                            .arg(QDir::toNativeSeparators(RecordChannels::path(cardRead ? store::CardExtraChannel
                                                                                          : store::CardChannel)));
        return false;
    }
    if (sameCard(now, m_card)) {
        hold = std::move(turn);
        return true;
    }
    check.now = now;
    return false;
}

// Says why the notes were not stored. A record that holds another live card now is asked about: true when the
// user stores the notes for the card as it is now.
bool brvnote::cardChanged(const CardCheck& check)
{
    if (!check.refusal.isEmpty()) {
        msgBox(check.refusal, Buttons::Ok, Icon::Critical, Title);
        return false;
    }
    const QString kept = QStringLiteral("Le annotazioni non sono state memorizzate e restano nell'editor.");
    if (check.gone || !check.now || check.now->card.isDeleted()) {
        msgBox(QStringLiteral("La scheda %1 è stata eliminata dopo l'apertura delle annotazioni.\n%2")
                   .arg(cardName(m_card.card), kept),
               Buttons::Ok, Icon::Exclamation, Title);
        return false;
    }
    if (msgBox(QStringLiteral("La scheda %1 è stata modificata da un'altra postazione, oppure eliminata e sostituita "
                              "da un'altra scheda, dopo l'apertura delle annotazioni: ora contiene la scheda %2.\n"
                              "%3\n\nMemorizzare le annotazioni per la scheda %2?")
                   .arg(cardName(m_card.card), cardName(check.now->card), kept),
               Buttons::YesNo, Icon::Exclamation, Title) != Answer::Yes)
        return false;
    m_card = *check.now;  // the card the user chose
    return true;
}

// The document another copy stored, in place of the editor's text.
void brvnote::takeOthersDocument()
{
    testo->clear();
    const auto& bytes = m_file.seen();
    richtext::RtfIntegrity integrity = richtext::RtfIntegrity::Whole;
    m_unread = bytes && !richtext::readRtf(*bytes, testo->document(), &integrity);
    if (m_unread)
        testo->clear();
    m_partial = !m_unread && integrity != richtext::RtfIntegrity::Whole;
    testo->document()->clearUndoRedoStacks();
    testo->document()->setModified(false);
    m_edited = false;  // the editor shows the file as it is now
    testo->moveCursor(QTextCursor::Start);
}

void brvnote::Stampa()
{
    if (msgBox(QStringLiteral("Iniziare la stampa?"), Buttons::YesNo, Icon::Question,
               QStringLiteral("Stampa annotazioni")) != Answer::Yes)
        return;
    const QTextCursor c = testo->textCursor();
    QList<richtext::RichTextPrintOp> ops;
    {
        Busy busy;
        ops = richtext::LayoutRichText(testo->document(), c.hasSelection() ? c.selectionStart() : 0,
                                 c.hasSelection() ? c.selectionEnd() : -1);
    }
    Printer& p = Printer::instance();
    p.setDocumentTitle(Title);
    richtext::DrawRichText(ops);
    p.EndDoc();
}

void brvnote::Imposta()
{
    if (const auto chosen = printerSetupDialog(printerOrientation()))
        setPrinterOrientation(*chosen);
}
