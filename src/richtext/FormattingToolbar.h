#pragma once
// The formatting toolbar of the program's rich-text editors (the card notes, the letter templates): 20
// positions along the top of the window, from "grassetto" to "numerato", acting on the editor's text area,
// and the two font lists beside it. The keys are actions named by their key text; the toggle keys follow the
// formatting at the selection when the window asks them to (followSelection).
#include <QHash>
#include <QPointer>
#include <QString>
#include <QToolBar>

#include <limits>
#include <optional>

#include "platform/Dialogs.h"

class QAction;
class QComboBox;
class QTextEdit;

namespace richtext {

class FormattingToolbar : public QToolBar {
    Q_OBJECT
public:
    // The toolbar "Toolbar" of `window`, acting on `text`.
    FormattingToolbar(QWidget* window, QTextEdit* text);

    QAction* key(const QString& name) const { return m_keys.value(name); }
    void setKey(const QString& name, bool pressed);
    bool keyPressed(const QString& name) const;

    // Runs the action of a key on the text area, after a toggle key has changed state. False when the action
    // could not be completed: what it had done by then stays. A cancelled colour or font dialog changes
    // nothing.
    bool run(const QString& name);
    // Presses the toggle keys that the formatting at the selection calls for and releases the others, and shows
    // the selection's font and size in the window's font lists (AddFontLists; blank where it has several).
    void followSelection();

    // The font dialog opens with the font of the selection (the default), or with what it gave the last
    // time it was confirmed.
    void setFontDialogFromLastChoice(bool on) { m_fontFromLastChoice = on; }
    // "numerato" numbers at most this many lines; beyond, it stops and run() gives false.
    void setNumberingLimit(int lastNumber) { m_numberingLimit = lastNumber; }

signals:
    // A key was clicked (the window dispatches it, normally to run()).
    void keyClicked(const QString& name);

private:
    QTextEdit* m_text;
    QPointer<QComboBox> m_names, m_sizes;
    QHash<QString, QAction*> m_keys;
    bool m_fontFromLastChoice = false;
    std::optional<platform::FontChoice> m_lastFont;
    int m_numberingLimit = std::numeric_limits<int>::max();
};

// Creates the font-name list `Combo3` and the size list `Combo4` of a rich-text editor window beside its
// toolbar (editable, named for screen readers) and hands them back through the arguments.
void AddFontLists(QWidget* window, QComboBox*& names, QComboBox*& sizes);
// The font-name list (the screen's fonts, showing "Arial") and the size list ("8" to "72" in steps of 2,
// showing "8"), until the window's toolbar shows the selection's (FormattingToolbar::followSelection).
void FillFontLists(QComboBox* names, QComboBox* sizes);
// The selection takes the font chosen in the list, then the focus goes back to the text area.
void ApplyFontName(QTextEdit* text, const QString& name);
void ApplyFontSize(QTextEdit* text, const QString& size);

}  // namespace richtext
