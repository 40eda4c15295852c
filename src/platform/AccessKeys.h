#pragma once
// Access keys: the underlined character of a caption. Alt and the character press a command button or open a
// menu of the menu bar; in an open menu the character alone chooses an item. A caption holds its key as Qt
// marks it, "&" before the character ("&Fine"); "&&" is an "&" of the caption itself.
#include <QString>
#include <QStringList>

class QAbstractButton;
class QWidget;

namespace platform {

// The caption as it reads, without the mark of its key: "&Fine" reads "Fine", "A && B" reads "A & B". Whatever
// compares or quotes the caption of a button or a menu item reads it through this.
QString plainCaption(const QString& text);

// The character the caption's mark underlines, in upper case; a null character when it has none.
QChar accessKeyOf(const QString& text);

// Each caption with a key of its own, none of `taken`: a letter or digit (A to Z, 0 to 9) of the caption, the
// first letter of one of its words where one is free, else another of its characters, the captions served in
// their order. A key a caption is already marked with stays unless a caption before it (or `taken`) has it. A
// caption whose characters are all keys of others may take one that another caption given a key here can
// exchange for another of its own; when none can, it stays without a key.
QStringList withAccessKeys(const QStringList& captions, const QString& taken = {});

// Gives keys to what `window` shows: every command button with a caption, unique among the buttons shown
// together and beside the keys of the window's labels, options and menu bar (a button hidden in a panel gets its
// key when it shows, and gives way to those already shown); the menus of the menu bar and the items of every
// menu, unique within their menu. A button that shows a value rather than a caption is left out (see
// showsValue). F10 opens the first menu of the menu bar. Form calls it when the window is shown; a caption the
// window changes later gets its key when the button is next drawn.
void assignAccessKeys(QWidget* window);
// The same, `yielding` (just shown, or its caption changed) served after the other buttons shown.
void assignAccessKeys(QWidget* window, QAbstractButton* yielding);

// Marks a button whose text is a value it shows (a font's name and size), not a caption: it gets no key.
void showsValue(QWidget* button);

}  // namespace platform
