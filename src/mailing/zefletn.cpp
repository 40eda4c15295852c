/*
 * The letter template editor of one archive. Loading fixes the archive and template number, reads
 * the template into the rich text box and remembers whether it was unread, read in part or edited
 * since; saving decides from those marks whether the file is written, left alone or asked about
 * first. Duplicating and importing only replace the text in the editor, so nothing reaches the
 * disk before "Memorizza". Storing an existing template goes through a guarded file, which can
 * hand back what another copy stored in the meantime.
 */
#include "zefletn.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>

#include "LetterMerge.h"
#include "LetterTemplates.h"
#include "platform/ComboChoice.h"
#include "platform/Controls.h"
#include "platform/Cp1252.h"
#include "platform/Dialogs.h"
#include "platform/Messages.h"
#include "platform/Numbers.h"
#include "platform/Program.h"
#include "platform/RecordChannels.h"
#include "platform/Strings.h"
#include "platform/WindowRegistry.h"
#include "richtext/FormattingToolbar.h"
#include "richtext/RichTextEditing.h"
#include "richtext/Rtf.h"
#include "store/ArchiveStore.h"
#include "store/CurrentArchive.h"
#include "store/FormParts.h"

using namespace platform;

namespace {

constexpr int WindowWidth = 11400;
constexpr int WindowHeight = 8520;
constexpr int ButtonTop = 7800;
constexpr int ButtonWidth = 1560;
constexpr int ButtonHeight = 420;
// "numerato" counts its lines in a 16-bit Integer.
constexpr int NumberingLimit = 32767;

const QString Title = QStringLiteral("Gestione prospetti");

// The parameter is a copy, so turning its NULs into blanks leaves the caller's record as it was.
template <int N>
QString shown(platform::FixedText<N> text)
{
    text.nulToBlank();
    return text.text();
}

void attention(const QString& text) { msgBox(text, Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione")); }

}  // namespace

// Builds the controls and their connections only; the archive, the template and the field list
// come in with `Form_Load`.
zefletn::zefletn(QWidget* parent) : Form(QStringLiteral("zefletn"), parent)
{
    setWindowTitle(Title);
    resizeTwips(WindowWidth, WindowHeight);

    richtext::AddFontLists(this, Combo3, Combo4);
    onChoice(Combo3, this, [this] { Combo3_Click(); });
    onChoice(Combo4, this, [this] { Combo4_Click(); });

    testo = new richtext::DocumentEdit(this, QStringLiteral("Testo del prospetto"));
    // Fires for text put in by code as well as by typing. Whoever loads the template's own file
    // must therefore reset `m_edited` afterwards, while a duplicated or imported text rightly
    // counts as an edit.
    connect(testo->document(), &QTextDocument::contentsChanged, this, [this] { m_edited = true; });
    testo->setTabChangesFocus(false);  // Tab is a character of the letter
    QPalette white = testo->palette();
    white.setColor(QPalette::Base, Qt::white);
    testo->setPalette(white);
    placeTwips(testo, 120, 960, WindowWidth - 240, 5760);
    // Both signals are needed: a caret that moves with nothing selected changes the position but
    // not the selection, and the toolbar has to follow either.
    connect(testo, &QTextEdit::selectionChanged, this, &zefletn::testo_SelChange);
    connect(testo, &QTextEdit::cursorPositionChanged, this, &zefletn::testo_SelChange);

    Toolbar = new richtext::FormattingToolbar(this, testo);
    Toolbar->setFontDialogFromLastChoice(true);
    Toolbar->setNumberingLimit(NumberingLimit);
    placeTwips(Toolbar, 0, 0, WindowWidth, 450);
    connect(Toolbar, &richtext::FormattingToolbar::keyClicked, this, &zefletn::Toolbar_ButtonClick);

    Text2 = new TextBox(this);
    Text2->setObjectName(QStringLiteral("Text2"));
    placeTwips(Text2, 120, 7080, 5400, 285);
    addCaption(this, QStringLiteral("Nome di riferimento attributi al prospetto"), Text2, 120, 6840, 5400, 240)
        ->setObjectName(arrayName(QStringLiteral("Label2"), 0));

    Combo2 = new QComboBox(this);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    placeTwips(Combo2, 5760, 7080, WindowWidth - 5880, 315);
    addCaption(this, QStringLiteral("Inserisci campo"), Combo2, 5760, 6840, 3000, 240)
        ->setObjectName(arrayName(QStringLiteral("Label2"), 1));
    onChoice(Combo2, this, [this] { Combo2_Click(); });

    // "Duplica", "Importa" and "Elimina" from the left edge, "Memorizza" and "Annulla" at the right one.
    static const char* const captions[5] = {"Annulla", "Memorizza", "Duplica", "Importa", "Elimina"};
    // In the order of `captions`, in twips: 9720, 8040, 120, 1800 and 3480. "Annulla" thus ends at
    // 9720 + 1560 = 11280, 120 short of the window's right edge.
    static const int lefts[5] = {WindowWidth - 120 - ButtonWidth, WindowWidth - 240 - 2 * ButtonWidth, 120,
                                 240 + ButtonWidth, 360 + 2 * ButtonWidth};
    for (int i = 0; i < 5; ++i) {
        PictureButton* b = addPictureButton(this, QStringLiteral("xbottone"), QStringLiteral("copi"), i,
                                            QString::fromLatin1(captions[i]), lefts[i], ButtonTop, ButtonWidth,
                                            ButtonHeight);
        connect(b, &QAbstractButton::clicked, this, [this, i] { copi_Click(i); });
        // The button's parent is kept, not the button, so that showing or hiding "Elimina" takes
        // its whole picture along.
        if (i == 4)
            eliminaPicture = b->parentWidget();
    }

    nomefile = new DataLabel(QString(), this);
    nomefile->setObjectName(QStringLiteral("nomefile"));
    nomefile->hide();
    errore = new DataLabel(QString(), this);
    errore->setObjectName(QStringLiteral("errore"));
    errore->hide();
    selpro = new TextBox(this);
    selpro->setObjectName(QStringLiteral("selpro"));
    selpro->setText(QStringLiteral("-1"));
    selpro->hide();

    store::addVersionLabel(this, WindowWidth - 1620, 600);
}

// Builds the entries of "Inserisci campo", each a three-digit merge code, a blank and a caption.
// Code n takes caption n - 1, so the captions must stay in the order of the merge codes and reach
// at least `LastMergeCode`; an added caption in the middle would shift every code after it. Code 1
// gives "001 Non utilizzato", code 2 the label of the archive's first field.
QStringList zefletn::FieldEntries(const store::ArchiveDefinition& definition, const store::ArchiveDefinitionExt& ext)
{
    QStringList captions = {QStringLiteral("Non utilizzato")};
    for (const auto& f : definition.Field)
        captions << shown(f.Label);
    for (const auto& f : ext.Field)  // whatever the record's marker says
        captions << shown(f.Label);
    captions << QStringLiteral("Indirizzo e.mail") << QStringLiteral("Categoria ");
    // `Combo2_Click` cuts the code out of the first three characters, so the zero padding is part
    // of the format: 7 must appear as "007".
    QStringList entries;
    for (int code = mailing::FirstMergeCode; code <= mailing::LastMergeCode; ++code)
        entries << zeroPadded(code, 3) + QLatin1Char(' ') + captions[code - 1];
    return entries;
}

// Loads the archive's definition, then the template, then the field list. The edited mark and the
// undo history are reset only once the text is in, since loading itself touches both.
void zefletn::Form_Load()
{
    Toolbar->setKey(QStringLiteral("sx"), true);
    richtext::FillFontLists(Combo3, Combo4);

    // Kept for the life of the window: every later path, save and delete uses this number, not the
    // archive current at that time.
    m_number = store::CurrentArchive::instance().number();
    auto definition = store::ArchiveDefinition::blank();
    auto ext = store::ArchiveDefinitionExt::blank();
    store::ReadArchiveDefinition(store::ArchiveNumberValue(m_number), definition, ext);
    // Another archive becoming current: the editor asks as "Annulla" does; kept open, it goes on working on
    // the archive it opened on.
    store::bindToCurrentArchive(this, [this] {
        // A window already on its way out must not ask its question again.
        if (!unloading())
            CancelTemplateEdit();
    });

    // The template the letters window names in `attesa`; a number that names no template opens a new one.
    QString handed = QStringLiteral("0");
    if (Form* letters = WindowRegistry::find(QStringLiteral("zeflet")))
        if (auto* attesa = letters->findChild<QLineEdit*>(QStringLiteral("attesa")))
            handed = attesa->text();
    // Negative numbers become 0, the mark of a new template; from here on `m_templateNumber > 0`
    // means that a stored one is being edited.
    m_templateNumber = std::max(0, mailing::TemplateNumberValue(handed));

    if (m_templateNumber > 0) {
        eliminaPicture->show();
        const QString path = mailing::LetterTemplatePath(m_number, m_templateNumber);
        nomefile->setText(path);
        testo->clear();
        // The guarded file reads its copy before the document is loaded, so a template stored by
        // another copy between the two reads still counts as a later change when saving.
        m_file.setPath(path);
        m_file.readNow();
        // A file that does not exist is no read failure: the editor opens empty without a message
        // and `m_unread` stays false.
        if (QFileInfo::exists(path) && !richtext::loadRtfFile(path, testo->document(), nullptr, &m_integrity)) {
            // The file stays as it is until the user chooses to replace it.
            m_unread = true;
            // Drops whatever part of the text the failed read may have left behind.
            testo->clear();
            msgBox(QStringLiteral("Impossibile leggere il prospetto dal file %1.\nIl prospetto si apre vuoto; il file "
                                  "resta com'è finché il prospetto non viene memorizzato.")
                       .arg(QDir::toNativeSeparators(path)),
                   Buttons::Ok, Icon::Exclamation, Title);
        } else if (m_integrity != richtext::RtfIntegrity::Whole) {
            msgBox(QStringLiteral("Il prospetto del file %1 non è stato letto per intero.\n%2\nIl file resta com'è finché "
                                  "il prospetto non viene memorizzato.")
                       .arg(QDir::toNativeSeparators(path), richtext::integrityNotice(m_integrity)),
                   Buttons::Ok, Icon::Exclamation, Title);
        }
        const auto records = mailing::ReadLetterIndex(m_number);
        // Template numbers start at 1 and the index at 0, so template 3 has its name in
        // `records[2]`.
        auto name = records[size_t(m_templateNumber - 1)].Name;
        name.nulToBlank();
        Text2->setText(name.text().trimmed());
    } else {
        eliminaPicture->hide();
        Text2->setText(QStringLiteral("Nuovo"));
    }
    // Without this, undo could step back behind the loaded template.
    testo->document()->clearUndoRedoStacks();
    m_edited = false;

    Combo2->clear();
    Combo2->addItems(FieldEntries(definition, ext));
    testo->setFocus();
    testo_SelChange();
}

// A key the toolbar cannot carry out leaves its trace in the hidden `errore` label; no message is
// shown.
void zefletn::Toolbar_ButtonClick(const QString& key)
{
    if (!Toolbar->run(key))
        errore->setText(QStringLiteral("errore"));
}

void zefletn::testo_SelChange() { Toolbar->followSelection(); }

void zefletn::Combo2_Click()
{
    const QString entry = Combo2->currentText();
    if (entry.size() >= 3) {
        QTextCursor c = testo->textCursor();
        // "012 Città" inserts " $$$012$$$ ". Only the code enters the letter, so the caption can
        // change later without touching the template. A selection is replaced by the mark.
        c.insertText(QStringLiteral(" $$$") + entry.left(3) + QStringLiteral("$$$ "));
        // `textCursor` returns a copy; setting it back puts the visible caret behind the inserted
        // mark.
        testo->setTextCursor(c);
    }
    testo->setFocus();
}

void zefletn::Combo3_Click() { richtext::ApplyFontName(testo, Combo3->currentText()); }

void zefletn::Combo4_Click() { richtext::ApplyFontSize(testo, Combo4->currentText()); }

void zefletn::copi_Click(int index)
{
    // While the picker is open its wait runs inside `DuplicateTemplate`, and the buttons still
    // receive clicks; saving, deleting or a second duplicate must not run beneath it.
    if (m_waiting || unloading())
        return;  // the picker is open: its answer comes first
    switch (index) {
    case 0: CancelTemplateEdit(); break;
    case 1: SaveTemplate(); break;
    case 2: DuplicateTemplate(); break;
    case 3: ImportTemplate(); break;
    case 4:
        if (m_templateNumber > 0)
            DeleteTemplate();
        break;
    default: break;
    }
}

// Asks every time, whether or not the text was edited; only "Yes" lets the editor go.
bool zefletn::abandonChanges()
{
    return msgBox(QStringLiteral("Abbandonare le modifiche apportate al prospetto?"), Buttons::YesNo, Icon::Question,
                  Title) == Answer::Yes;
}

void zefletn::CancelTemplateEdit()
{
    if (abandonChanges())
        unload();
}

bool zefletn::Form_QueryUnload() { return abandonChanges(); }

// The base class decides first, and the picker is closed only if the editor really goes. The
// answer 0 is given before the picker is unloaded, so the wait in `DuplicateTemplate` ends as a
// choice of nothing.
void zefletn::closeEvent(QCloseEvent* event)
{
    Form::closeEvent(event);
    // Leaving the editor leaves the picker too, which answers "0".
    if (event->isAccepted())
        if (Form* picker = WindowRegistry::find(QStringLiteral("zeflets"))) {
            store::giveAnswer(picker, 0);
            picker->unload();
        }
}

// Asks first where storing would lose something unread, then stores text and name and closes the
// editor. Every way out before the end leaves the editor open.
void zefletn::SaveTemplate()
{
    if (m_unread &&
        msgBox(QStringLiteral("Il prospetto del file %1 non è stato letto: memorizzando, il file viene sostituito dal "
                              "testo dell'editor e il suo contenuto precedente va perso.\nSostituire il file?")
                   .arg(QDir::toNativeSeparators(mailing::LetterTemplatePath(m_number, m_templateNumber))),
               Buttons::YesNo, Icon::Exclamation, Title) != Answer::Yes)
        return;
    // A template that was read and not edited keeps its file as it is, byte for byte (its name is still stored);
    // one not read whole is stored over only on the user's word.
    const QString path = mailing::LetterTemplatePath(m_number, m_templateNumber);
    // All four conditions are needed: a new template has no file yet, an unread one shows a text
    // that is not the file's, an edited one differs from it, and a file that has vanished must be
    // written again.
    const bool unchanged = m_templateNumber > 0 && !m_unread && !m_edited && QFileInfo::exists(path);
    if (!unchanged && m_integrity != richtext::RtfIntegrity::Whole &&
        msgBox(QStringLiteral("Il prospetto del file %1 non è stato letto per intero: memorizzando, il file viene "
                              "sostituito dal testo dell'editor e ciò che non è stato letto va perso.\nSostituire il file?")
                   .arg(QDir::toNativeSeparators(path)),
               Buttons::YesNo, Icon::Exclamation, Title) != Answer::Yes)
        return;
    // Holds the number under which the template was stored. It lives outside the lambda because
    // the guarded store learns only whether saving succeeded.
    std::optional<int> saved;
    const auto save = [&] {
        // A null document stores the name alone and leaves the template's file untouched.
        saved = mailing::SaveLetterTemplate(m_number, m_templateNumber, Text2->text(),
                                            unchanged ? nullptr : testo->document());
        return saved.has_value();
    };
    // A template that exists and is written is written under its file's lock: another copy's template stored
    // since this one was read is asked about. One left unchanged writes nothing of its file.
    const auto stored = m_templateNumber > 0 && !unchanged
                            ? m_file.storeBy(save, Title)
                            : (save() ? GuardedFile::Stored::Written : GuardedFile::Stored::Failed);
    if (stored == GuardedFile::Stored::TakeOther)
        takeOthersTemplate();
    if (stored != GuardedFile::Stored::Written)
        return;  // said why; the editor stays open with its text, or shows the other's
    // `saved` has a value here because the result is `Written`. For a new template this replaces
    // the 0 with the number it was given.
    m_templateNumber = *saved;
    m_unread = false;
    nomefile->setText(mailing::LetterTemplatePath(m_number, m_templateNumber));
    unload();
}

// Lets the user pick another template of this archive and puts its text into the editor. The
// template number and name stay those being edited, so saving stores the copy under them.
void zefletn::DuplicateTemplate()
{
    selpro->setText(QStringLiteral("-1"));
    Form* picker = WindowRegistry::showAwaited(QStringLiteral("zeflets"));
    if (!picker) {
        selpro->setText(QStringLiteral("0"));
        return;
    }
    // The picker's own answer ends the wait; the editor and the other windows stay usable meanwhile.
    QPointer<zefletn> self = this;
    m_waiting = true;
    const int chosen = Program::waitForAnswer(picker);
    // The wait runs the event loop, in which this window can be closed and destroyed; no member
    // may be touched before this test.
    if (!self)
        return;
    m_waiting = false;
    // 0 or less means that nothing was chosen, and a window being unloaded takes no new text.
    if (unloading() || chosen <= 0)
        return;
    if (!replaceText(mailing::LetterTemplatePath(m_number, chosen)))
        attention(QStringLiteral("Il prospetto è danneggiato o illeggibile"));
}

void zefletn::ImportTemplate()
{
    const auto chosen = fileOpenDialog(QStringLiteral("Importa prospetto"), QStringLiteral("*.rtf"), QString());
    // A cancelled dialog is turned into the pattern "*.rtf", which the test for "*" below rejects,
    // so cancelling ends here without a message.
    const QString f = trimBlanks(chosen ? *chosen : QStringLiteral("*.rtf"));
    // Compared in capitals, so "lettera.rtf" and "LETTERA.RTF" both pass.
    if (!cp1252::upper(f).contains(QLatin1String("RTF")) || f.contains(QLatin1Char('*')))
        return;
    if (!replaceText(f))
        attention(QStringLiteral("Il prospetto è danneggiato o illeggibile"));
}

// Template 1 is refused before any question. The editor closes only when the deletion succeeded;
// otherwise it stays open with its text.
void zefletn::DeleteTemplate()
{
    if (m_templateNumber == 1) {
        attention(QStringLiteral("Non è possibile eliminare il prospetto numero 001"));
        return;
    }
    if (msgBox(QStringLiteral("Confermi l'eliminazione del prospetto?"), Buttons::YesNo, Icon::Question,
               QStringLiteral("Attenzione")) != Answer::Yes)
        return;
    if (mailing::DeleteLetterTemplate(m_number, m_templateNumber))
        unload();
}

// The template another copy stored, in place of the editor's text.
void zefletn::takeOthersTemplate()
{
    testo->clear();
    // Taken from the guarded file's own copy rather than read again from disk, so the text shown
    // is the very version it has seen.
    const auto& bytes = m_file.seen();
    m_integrity = richtext::RtfIntegrity::Whole;
    // With no bytes at all the editor stays empty and does not count as unread.
    m_unread = bytes && !richtext::readRtf(*bytes, testo->document(), &m_integrity);
    if (m_unread)
        testo->clear();
    testo->document()->clearUndoRedoStacks();
    m_edited = false;  // the editor shows the file as it is now
    testo->moveCursor(QTextCursor::Start);
    testo_SelChange();
}

// Replaces the editor's text with another file's, for both duplicating and importing; false means
// it could not be read, and the caller reports that.
bool zefletn::replaceText(const QString& path)
{
    // A local mark, not `m_integrity`: that one speaks of the edited template's own file, which
    // this text does not come from.
    richtext::RtfIntegrity integrity = richtext::RtfIntegrity::Whole;
    if (!richtext::loadRtfFileKeeping(path, testo->document(), nullptr, &integrity))
        return false;
    if (integrity != richtext::RtfIntegrity::Whole)
        msgBox(QStringLiteral("Il prospetto del file %1 non è stato letto per intero.\n%2")
                   .arg(QDir::toNativeSeparators(path), richtext::integrityNotice(integrity)),
               Buttons::Ok, Icon::Exclamation, Title);
    // The replacement cannot be undone. `m_edited` is left set, so that saving writes the new
    // text.
    testo->document()->clearUndoRedoStacks();
    testo->moveCursor(QTextCursor::Start);
    testo_SelChange();
    return true;
}
