/*
 * Builds the row of formatting keys from a table, carries out their actions on a text area and
 * shows the state of the selection back on them. A click only emits keyClicked; the window answers
 * by calling run(), which reads the new state of a toggle key and changes the text. In the other
 * direction followSelection() reads the format at the cursor and sets the keys and the two font
 * lists, without starting an action. The lists are created apart, by AddFontLists, and have to
 * exist before the toolbar, which looks them up by name in its constructor.
 */
#include "FormattingToolbar.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>

#include "FormattingIcons.h"
#include "RichTextEditing.h"
#include "platform/Form.h"

namespace richtext {
namespace {

// The largest size given to the text: run() lowers a bigger one from the font dialog to this,
// while ApplyFontSize ignores a bigger one typed in the list.
constexpr double MaxPointSize = 1638;
// The font lists' names (AddFontLists).
constexpr const char* NamesList = "Combo3";
constexpr const char* SizesList = "Combo4";

struct KeyDef {
    const char* name;
    const char* tip;
    // Makes the action checkable. For the other keys keyPressed() is false whatever happens, so
    // run() must not base their action on it.
    bool twoState;
    bool separatorAfter;
};

// The order here is the order on the bar. The name ties everything together: it is the object
// name, the key of m_keys, the key of the icon and the text that run() compares.
const KeyDef Keys[] = {
    {"grassetto", "Grassetto", true, false},
    {"corsivo", "Corsivo", true, false},
    {"sott", "Sottolineato", true, false},
    {"barrato", "Barrato", true, false},
    {"colorefont", "Colore dei caratteri", false, false},
    {"font", "Stile dei caratteri", false, true},
    {"taglia", "Taglia", false, false},
    {"copia", "Copia", false, false},
    {"incolla", "Incolla", false, false},
    {"elimina", "Elimina", false, true},
    {"annulla", "Annulla l'ultima modifica (undo)", false, true},
    {"sx", "Sinistra", true, false},
    {"centro", "Centro", true, false},
    {"dx", "Destra", true, false},
    {"puntato", "Puntato", true, false},
    {"numerato", "Lista", false, false},
};

platform::FontChoice selectionFont(const QTextEdit* text)
{
    const QTextCharFormat now = text->currentCharFormat();
    // Attributes that the selection leaves unset are taken from the document's default font.
    const QFont font = now.font().resolve(text->document()->defaultFont());
    platform::FontChoice f;
    const QStringList families = now.fontFamilies().toStringList();
    f.name = families.isEmpty() ? font.family() : families.first();
    // pointSizeF() is -1 for a font whose size was set in pixels; the dialog then opens at 10.
    f.size = font.pointSizeF() > 0 ? font.pointSizeF() : 10;
    f.bold = font.weight() >= QFont::Bold;
    f.italic = font.italic();
    f.underline = font.underline();
    f.strikeOut = font.strikeOut();
    return f;
}

}  // namespace

FormattingToolbar::FormattingToolbar(QWidget* window, QTextEdit* text) : QToolBar(window), m_text(text)
{
    setObjectName(QStringLiteral("Toolbar"));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(24, 24));
    for (const KeyDef& k : Keys) {
        const QString name = QString::fromLatin1(k.name);
        auto* a = new QAction(this);
        a->setObjectName(name);
        a->setText(name == QLatin1String("annulla") ? QStringLiteral("Annulla") : QString::fromUtf8(k.tip));
        a->setIcon(formattingIcon(name));
        a->setToolTip(QString::fromUtf8(k.tip));
        a->setCheckable(k.twoState);
        addAction(a);
        if (QWidget* button = widgetForAction(a)) {
            button->setObjectName(name);
            button->setAccessibleName(a->toolTip());
        }
        // triggered comes from a click and not from setChecked(), so setKey() can move the keys
        // without running their actions. When it arrives, a checkable action has already changed
        // state.
        connect(a, &QAction::triggered, this, [this, name] { emit keyClicked(name); });
        m_keys.insert(name, a);
        if (k.separatorAfter)
            addSeparator();
    }
    // The window's font lists, where it has them.
    if (window) {
        // Only direct children of the window are searched, once. A window without these lists
        // leaves the pointers null, and followSelection() then skips them.
        m_names = window->findChild<QComboBox*>(QLatin1String(NamesList), Qt::FindDirectChildrenOnly);
        m_sizes = window->findChild<QComboBox*>(QLatin1String(SizesList), Qt::FindDirectChildrenOnly);
    }
    // The key that shows the keys a narrow bar has no room for.
    if (auto* more = findChild<QWidget*>(QStringLiteral("qt_toolbar_ext_button"), Qt::FindDirectChildrenOnly))
        more->setAccessibleName(QStringLiteral("Altri comandi di formato"));
}

void FormattingToolbar::setKey(const QString& name, bool pressed)
{
    // A name that is not on the bar is ignored, and setChecked() has no effect on a key that is
    // not checkable.
    if (QAction* a = m_keys.value(name))
        a->setChecked(pressed);
}

bool FormattingToolbar::keyPressed(const QString& name) const
{
    const QAction* a = m_keys.value(name);
    return a && a->isChecked();
}

bool FormattingToolbar::run(const QString& key)
{
    QTextEdit* testo = m_text;
    // Starts empty, and a merge changes only the properties set in it: making a mixed selection
    // bold keeps its fonts, sizes and colours.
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
        // Text without a colour of its own has no foreground brush, so the dialog opens on black.
        const auto colour = platform::colourDialog(now.style() == Qt::NoBrush ? QColor(Qt::black) : now.color());
        if (!colour)
            return true;
        f.setForeground(*colour);
        testo->mergeCurrentCharFormat(f);
    } else if (key == QLatin1String("font")) {
        const platform::FontChoice initial =
            m_fontFromLastChoice && m_lastFont ? *m_lastFont : selectionFont(testo);
        const auto chosen = platform::fontDialog(initial, QStringLiteral("Seleziona il tipo di carattere"), true);
        if (!chosen)
            return true;
        // Kept whether or not the dialog is set to reopen with it, so switching that setting on
        // later finds the last confirmed font.
        m_lastFont = chosen;
        // The dialog's colour is not applied.
        f.setFontFamilies(QStringList{chosen->name});
        // A size of zero or less is left out of the merge, and the text keeps the sizes it has.
        if (chosen->size > 0)
            f.setFontPointSize(std::min(chosen->size, MaxPointSize));
        f.setFontWeight(chosen->bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(chosen->italic);
        f.setFontUnderline(chosen->underline);
        f.setFontStrikeOut(chosen->strikeOut);
        testo->mergeCurrentCharFormat(f);
    } else if (key == QLatin1String("taglia") || key == QLatin1String("copia")) {
        QTextCursor c = testo->textCursor();
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard)
            return false;
        // Only plain text goes to the clipboard. It is taken before the removal below, which
        // empties the selection.
        clipboard->setText(c.selection().toPlainText());
        if (key == QLatin1String("taglia")) {
            c.removeSelectedText();
            // textCursor() returns a copy, so the moved cursor has to be handed back to the text
            // area.
            testo->setTextCursor(c);
        }
    } else if (key == QLatin1String("incolla")) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard)
            return false;
        QTextCursor c = testo->textCursor();
        // insertText() replaces the selection, if there is one, and the text takes the format at
        // the cursor.
        c.insertText(PastableText(clipboard->text()));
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
        // The three alignment keys are not in an action group, so the other two are released here
        // by hand.
        for (const char* other : {"sx", "centro", "dx"})
            if (key != QLatin1String(other))
                setKey(QLatin1String(other), false);
        testo->setAlignment(key == QLatin1String("sx")       ? Qt::AlignLeft
                            : key == QLatin1String("centro") ? Qt::AlignHCenter
                                                             : Qt::AlignRight);
    } else if (key == QLatin1String("puntato")) {
        const QTextCursor c = testo->textCursor();
        // The text decides, not the key: a selection with bullets on only part of it is not On, so
        // it gets them throughout, and a second click takes them off.
        SetBullets(c, ReadSelectionFormat(c).bullet != Tri::On);
    } else if (key == QLatin1String("numerato")) {
        // The wait cursor lasts as long as this object, so through the numbering of the document.
        // This is the one branch whose result depends on the work itself.
        platform::WaitCursor hourglass;
        return NumberDocument(testo->document(), m_numberingLimit);
    }
    return true;
}

void FormattingToolbar::followSelection()
{
    const SelectionFormat s = ReadSelectionFormat(m_text->textCursor());
    // A selection that is only partly bold does not count as On and leaves the key released; the
    // same goes for the other toggles.
    setKey(QStringLiteral("grassetto"), s.bold == Tri::On);
    setKey(QStringLiteral("corsivo"), s.italic == Tri::On);
    setKey(QStringLiteral("sott"), s.underline == Tri::On);
    setKey(QStringLiteral("barrato"), s.strikeOut == Tri::On);
    // The alignment codes are 0 left, 1 right and 2 centre; with any other value all three keys
    // are released.
    setKey(QStringLiteral("sx"), s.alignment == 0);
    setKey(QStringLiteral("dx"), s.alignment == 1);
    setKey(QStringLiteral("centro"), s.alignment == 2);
    setKey(QStringLiteral("puntato"), s.bullet == Tri::On);
    // The lists show what they would give, without acting (they act on a choice or Enter alone).
    const auto show = [](QComboBox* box, const QString& text) {
        if (!box || box->currentText() == text)
            return;
        // findText() gives -1 for a font or size not in the list, and index -1 clears the edit
        // field. The text must therefore be set after the index.
        box->setCurrentIndex(box->findText(text));
        box->setEditText(text);
    };
    show(m_names, s.family);
    // A size of 10.5 shows as "10,5", which ApplyFontSize reads back; a size that is not positive
    // leaves the field blank.
    show(m_sizes, s.size > 0 ? QString::number(s.size).replace(QLatin1Char('.'), QLatin1Char(',')) : QString());
}

void FillFontLists(QComboBox* names, QComboBox* sizes)
{
    names->addItems(QFontDatabase::families());
    // Adding items to an empty list selects the first one. Clearing that leaves the text below as
    // something shown, not as a chosen entry.
    names->setCurrentIndex(-1);
    names->setEditText(QStringLiteral("Arial"));
    for (int size = 8; size <= 72; size += 2)
        sizes->addItem(QString::number(size));
    sizes->setCurrentIndex(-1);
    sizes->setEditText(QStringLiteral("8"));
}

void ApplyFontName(QTextEdit* text, const QString& name)
{
    const QString face = name.trimmed();
    // A blank name changes nothing, but the focus still returns to the text. The name is not
    // checked against the installed fonts.
    if (!face.isEmpty()) {
        QTextCharFormat f;
        f.setFontFamilies(QStringList{face});
        text->mergeCurrentCharFormat(f);
    }
    text->setFocus();
}

void ApplyFontSize(QTextEdit* text, const QString& size)
{
    bool ok = false;
    const double points = QString(size.trimmed()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);  // "10,5" too
    // Text that is not a number, zero, negative sizes and sizes above the limit leave the
    // selection as it is: "10,5" gives 10.5 points, "2000" does nothing.
    if (ok && points > 0 && points <= MaxPointSize) {
        QTextCharFormat f;
        f.setFontPointSize(points);
        text->mergeCurrentCharFormat(f);
    }
    text->setFocus();
}

void AddFontLists(QWidget* window, QComboBox*& names, QComboBox*& sizes)
{
    auto make = [window](const char* name, const QString& accessible, int left, int width) {
        auto* box = new QComboBox(window);
        box->setObjectName(QLatin1String(name));
        // Must come before lineEdit() is used below, since a list that is not editable has none.
        box->setEditable(true);
        // Pressing Enter on a typed name or size does not add it to the list.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setAccessibleName(accessible);
        box->lineEdit()->setAccessibleName(accessible);  // where the name or size is typed
        platform::placeTwips(box, left, 540, width, 315);
        return box;
    };
    // The window is the parent and deletes both lists. In twips the first ends at 120 + 3600 =
    // 3720, and the second starts 120 further on.
    names = make(NamesList, QStringLiteral("Carattere"), 120, 3600);
    sizes = make(SizesList, QStringLiteral("Dimensione del carattere"), 3840, 1000);
}

}  // namespace richtext
