#include "brvnote.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

#include "NotesDocument.h"
#include "platform/Busy.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Messages.h"
#include "platform/Printer.h"
#include "platform/RecordChannels.h"
#include "richtext/Rtf.h"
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

// A text pasted or dropped into the document: its line breaks as paragraph ends, tabs kept, no other control
// character.
QString pastable(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                continue;
            out += u'\n';
        } else if (c == u'\n' || c == u'\t' || (c.unicode() >= 32 && c.unicode() != 127)) {
            out += c;
        }
    }
    return out;
}

// The document control: what is pasted or dropped arrives as plain text.
class NotesEdit : public QTextEdit {
public:
    explicit NotesEdit(QWidget* parent) : QTextEdit(parent) { setAcceptRichText(false); }

protected:
    void insertFromMimeData(const QMimeData* source) override
    {
        if (!source || !source->hasText())
            return;
        textCursor().insertText(pastable(source->text()));
        ensureCursorVisible();
    }
};

struct KeyDef {
    const char* name;
    const char* tip;
    const char* shown;  // what the key shows
    bool twoState;
    bool separatorAfter;
};

const KeyDef Keys[] = {
    {"grassetto", "Grassetto", "G", true, false},
    {"corsivo", "Corsivo", "C", true, false},
    {"sott", "Sottolineato", "S", true, false},
    {"barrato", "Barrato", "B", true, false},
    {"colorefont", "Colore dei caratteri", "Colore", false, false},
    {"font", "Stile dei caratteri", "Font", false, true},
    {"taglia", "Taglia", "Taglia", false, false},
    {"copia", "Copia", "Copia", false, false},
    {"incolla", "Incolla", "Incolla", false, false},
    {"elimina", "Elimina", "Elimina", false, true},
    {"annulla", "Annulla l'ultima modifica (undo)", "Annulla", false, true},
    {"sx", "Sinistra", "Sx", true, false},
    {"centro", "Centro", "Centro", true, false},
    {"dx", "Destra", "Dx", true, false},
    {"puntato", "Puntato", "Puntato", true, false},
    {"numerato", "Lista", "Lista", false, false},
};

}  // namespace

brvnote::brvnote(QWidget* parent) : Form(QStringLiteral("brvnote"), parent)
{
    setWindowTitle(Title);
    resizeTwips(WindowWidth, WindowHeight);

    Toolbar = new QToolBar(this);
    Toolbar->setObjectName(QStringLiteral("Toolbar"));
    Toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    placeTwips(Toolbar, 0, 0, WindowWidth, 450);
    for (const KeyDef& k : Keys) {
        const QString name = QString::fromLatin1(k.name);
        auto* a = new QAction(Toolbar);
        a->setObjectName(name);
        a->setText(name == QLatin1String("annulla") ? QStringLiteral("Annulla") : QString::fromUtf8(k.tip));
        a->setIconText(QString::fromUtf8(k.shown));
        a->setToolTip(QString::fromUtf8(k.tip));
        a->setCheckable(k.twoState);
        Toolbar->addAction(a);
        if (QWidget* button = Toolbar->widgetForAction(a)) {
            button->setObjectName(name);
            button->setAccessibleName(a->toolTip());
            QFont f = button->font();
            f.setBold(name == QLatin1String("grassetto"));
            f.setItalic(name == QLatin1String("corsivo"));
            f.setUnderline(name == QLatin1String("sott"));
            f.setStrikeOut(name == QLatin1String("barrato"));
            button->setFont(f);
        }
        connect(a, &QAction::triggered, this, [this, name] { Toolbar_ButtonClick(name); });
        m_keys.insert(name, a);
        if (k.separatorAfter)
            Toolbar->addSeparator();
    }

    Combo3 = new QComboBox(this);
    Combo3->setObjectName(QStringLiteral("Combo3"));
    Combo3->setEditable(true);
    Combo3->setInsertPolicy(QComboBox::NoInsert);
    Combo3->setAccessibleName(QStringLiteral("Carattere"));
    placeTwips(Combo3, 120, 540, 3600, 315);
    connect(Combo3, qOverload<int>(&QComboBox::activated), this, [this] { Combo3_Click(); });
    Combo4 = new QComboBox(this);
    Combo4->setObjectName(QStringLiteral("Combo4"));
    Combo4->setEditable(true);
    Combo4->setInsertPolicy(QComboBox::NoInsert);
    Combo4->setAccessibleName(QStringLiteral("Dimensione del carattere"));
    placeTwips(Combo4, 3840, 540, 1000, 315);
    connect(Combo4, qOverload<int>(&QComboBox::activated), this, [this] { Combo4_Click(); });

    testo = new NotesEdit(this);
    testo->setObjectName(QStringLiteral("testo"));
    testo->setAccessibleName(Title);
    testo->document()->setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    placeTwips(testo, 120, 960, WindowWidth - 240, 6420);
    connect(testo, &QTextEdit::selectionChanged, this, &brvnote::testo_SelChange);
    connect(testo, &QTextEdit::cursorPositionChanged, this, &brvnote::testo_SelChange);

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
    setKey(QStringLiteral("sx"), true);
    const QStringList families = QFontDatabase::families();
    Combo3->addItems(families);
    Combo3->setCurrentIndex(-1);
    Combo3->setEditText(QStringLiteral("Arial"));
    for (int size = 8; size <= 72; size += 2)
        Combo4->addItem(QString::number(size));
    Combo4->setCurrentIndex(-1);
    Combo4->setEditText(QStringLiteral("8"));

    const QString nnn = store::CurrentArchive::instance().number();
    const int record = store::CallValue.trimmed().toInt();
    // The notes belong to a stored card: without one there is no document to open.
    if (store::CallMode != 1 || record < 1 || record > store::MaxCards || store::ArchiveNumberValue(nnn) < 1) {
        unload();
        return;
    }
    // Another archive becoming current closes the editor as its close box does.
    store::bindToCurrentArchive(this, [this] { unload(); });
    m_path = store::CardNotesFileName(record, nnn);
    bool ok = false;
    auto card = getRecord<store::CardRecord>(store::CardChannel, record, &ok);
    card.Field[0].nulToBlank();
    setWindowTitle(QStringLiteral("Scheda: ") + card.Field[0].text());

    if (QFileInfo::exists(m_path)) {
        QString error;
        if (!richtext::loadRtfFile(m_path, testo->document(), &error)) {
            m_unread = true;
            testo->clear();
            msgBox(QStringLiteral("Impossibile leggere le annotazioni della scheda dal file %1%2.\nL'editor si apre "
                                  "vuoto; il file resta com'è finché le annotazioni non vengono memorizzate.")
                       .arg(QDir::toNativeSeparators(m_path), reason(error)),
                   Buttons::Ok, Icon::Exclamation, Title);
        }
    } else {
        testo->clear();
    }
    testo->document()->clearUndoRedoStacks();
    testo->document()->setModified(false);
    QPalette white = testo->palette();
    white.setColor(QPalette::Base, Qt::white);
    testo->setPalette(white);
    testo->moveCursor(QTextCursor::Start);
    testo->setFocus();
    testo_SelChange();
}

void brvnote::setKey(const QString& key, bool pressed)
{
    if (QAction* a = m_keys.value(key))
        a->setChecked(pressed);
}

bool brvnote::keyPressed(const QString& key) const
{
    const QAction* a = m_keys.value(key);
    return a && a->isChecked();
}

void brvnote::Toolbar_ButtonClick(const QString& key)
{
    QTextCharFormat f;
    if (key == QLatin1String("grassetto")) {
        f.setFontWeight(keyPressed(key) ? QFont::Bold : QFont::Normal);
        testo->mergeCurrentCharFormat(f);
    } else if (key == QLatin1String("corsivo")) {
        f.setFontItalic(keyPressed(key));
        testo->mergeCurrentCharFormat(f);
    } else if (key == QLatin1String("sott")) {
        f.setFontUnderline(keyPressed(key));
        testo->mergeCurrentCharFormat(f);
    } else if (key == QLatin1String("barrato")) {
        f.setFontStrikeOut(keyPressed(key));
        testo->mergeCurrentCharFormat(f);
    } else if (key == QLatin1String("colorefont")) {
        const QBrush now = testo->currentCharFormat().foreground();
        const auto colour = colourDialog(now.style() == Qt::NoBrush ? QColor(Qt::black) : now.color());
        if (!colour)
            return;
        f.setForeground(*colour);
        testo->mergeCurrentCharFormat(f);
    } else if (key == QLatin1String("font")) {
        const QTextCharFormat now = testo->currentCharFormat();
        const QFont font = now.font().resolve(testo->document()->defaultFont());
        FontChoice initial;
        const QStringList families = now.fontFamilies().toStringList();
        initial.name = families.isEmpty() ? font.family() : families.first();
        initial.size = font.pointSizeF() > 0 ? font.pointSizeF() : 10;
        initial.bold = font.weight() >= QFont::Bold;
        initial.italic = font.italic();
        initial.underline = font.underline();
        initial.strikeOut = font.strikeOut();
        const auto chosen = fontDialog(initial);
        if (!chosen)
            return;
        f.setFontFamilies(QStringList{chosen->name});
        if (chosen->size > 0)
            f.setFontPointSize(std::min(chosen->size, 1638.0));
        f.setFontWeight(chosen->bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(chosen->italic);
        f.setFontUnderline(chosen->underline);
        f.setFontStrikeOut(chosen->strikeOut);
        testo->mergeCurrentCharFormat(f);
    } else if (key == QLatin1String("taglia") || key == QLatin1String("copia")) {
        QTextCursor c = testo->textCursor();
        QGuiApplication::clipboard()->setText(c.selection().toPlainText());
        if (key == QLatin1String("taglia")) {
            c.removeSelectedText();
            testo->setTextCursor(c);
        }
    } else if (key == QLatin1String("incolla")) {
        QTextCursor c = testo->textCursor();
        c.insertText(pastable(QGuiApplication::clipboard()->text()));
        testo->setTextCursor(c);
    } else if (key == QLatin1String("elimina")) {
        QTextCursor c = testo->textCursor();
        c.removeSelectedText();
        testo->setTextCursor(c);
    } else if (key == QLatin1String("annulla")) {
        if (brv_word::CanUndo(testo))
            brv_word::UndoEdit(testo);
        testo->setFocus();
    } else if (key == QLatin1String("sx") || key == QLatin1String("centro") || key == QLatin1String("dx")) {
        for (const char* other : {"sx", "centro", "dx"})
            if (key != QLatin1String(other))
                setKey(QLatin1String(other), false);
        testo->setAlignment(key == QLatin1String("sx")       ? Qt::AlignLeft
                            : key == QLatin1String("centro") ? Qt::AlignHCenter
                                                             : Qt::AlignRight);
    } else if (key == QLatin1String("puntato")) {
        const QTextCursor c = testo->textCursor();
        cards::SetBullets(c, cards::ReadSelectionFormat(c).bullet != cards::Tri::On);
    } else if (key == QLatin1String("numerato")) {
        WaitCursor hourglass;
        cards::NumberDocument(testo->document());
    }
}

void brvnote::testo_SelChange()
{
    const cards::SelectionFormat s = cards::ReadSelectionFormat(testo->textCursor());
    setKey(QStringLiteral("grassetto"), s.bold == cards::Tri::On);
    setKey(QStringLiteral("corsivo"), s.italic == cards::Tri::On);
    setKey(QStringLiteral("sott"), s.underline == cards::Tri::On);
    setKey(QStringLiteral("barrato"), s.strikeOut == cards::Tri::On);
    setKey(QStringLiteral("sx"), s.alignment == 0);
    setKey(QStringLiteral("dx"), s.alignment == 1);
    setKey(QStringLiteral("centro"), s.alignment == 2);
    setKey(QStringLiteral("puntato"), s.bullet == cards::Tri::On);
}

void brvnote::Combo3_Click()
{
    const QString name = Combo3->currentText().trimmed();
    if (!name.isEmpty()) {
        QTextCharFormat f;
        f.setFontFamilies(QStringList{name});
        testo->mergeCurrentCharFormat(f);
    }
    testo->setFocus();
}

void brvnote::Combo4_Click()
{
    bool ok = false;
    const double size = Combo4->currentText().trimmed().toDouble(&ok);
    if (ok && size > 0 && size <= 1638) {
        QTextCharFormat f;
        f.setFontPointSize(size);
        testo->mergeCurrentCharFormat(f);
    }
    testo->setFocus();
}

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
    // A document that could not be read is not replaced without a second word.
    if (m_unread &&
        msgBox(QStringLiteral("Le annotazioni del file %1 non sono state lette: memorizzando, il file viene sostituito "
                              "dal testo dell'editor e il suo contenuto precedente va perso.\nSostituire il file?")
                   .arg(QDir::toNativeSeparators(m_path)),
               Buttons::YesNo, Icon::Exclamation, Title) != Answer::Yes)
        return;
    QString error;
    bool saved = false;
    {
        WaitCursor hourglass;
        saved = richtext::saveRtfFile(m_path, testo->document(), &error);
    }
    if (!saved) {
        msgBox(QStringLiteral("Impossibile memorizzare le annotazioni nel file %1%2.\nIl file è rimasto com'era: "
                              "verificare lo spazio libero e i permessi, poi riprovare.")
                   .arg(QDir::toNativeSeparators(m_path), reason(error)),
               Buttons::Ok, Icon::Critical, Title);
        return;  // the editor stays open with its text
    }
    unload();
}

void brvnote::Stampa()
{
    if (msgBox(QStringLiteral("Iniziare la stampa?"), Buttons::YesNo, Icon::Question,
               QStringLiteral("Stampa annotazioni")) != Answer::Yes)
        return;
    const QTextCursor c = testo->textCursor();
    QList<cards::NotesPrintOp> ops;
    {
        Busy busy;
        ops = cards::LayoutNotes(testo->document(), c.hasSelection() ? c.selectionStart() : 0,
                                 c.hasSelection() ? c.selectionEnd() : -1);
    }
    Printer& p = Printer::instance();
    p.setDocumentTitle(Title);
    cards::DrawNotes(ops);
    p.EndDoc();
}

void brvnote::Imposta()
{
    if (const auto chosen = printerSetupDialog(printerOrientation()))
        setPrinterOrientation(*chosen);
}
