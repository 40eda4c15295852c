#pragma once
// Controls shared by every window.
#include <QAbstractButton>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPixmap>

#include <functional>

class QTableView;
class QTableWidgetItem;

class QPainter;

namespace platform {

// The program's one font: the geometry of the windows is laid out for captions of this width and height.
// A control that needs another size or weight derives its font from it.
QFont windowFont();
// Makes windowFont() the application's font, so that every window, message box, dialog, menu and pop-up of
// the program shows it. The start-up calls it first; a window (Form), a message box and a common dialog call
// it as well, so that they look the same when shown without the start-up (tests). Nothing changes once set.
void useProgramFont();
// Puts in place what screen readers see of the shared controls: data labels, combo boxes (read by their label
// and value) and scroll bars (named by what they scroll). A window (Form) calls it when built.
void useAccessibleControls();
// A key's picture drawn in code: `draw` paints on a transparent square of `size` logical pixels, at twice
// that resolution so that it stays sharp on screens that scale.
QPixmap drawnIcon(int size, const std::function<void(QPainter&)>& draw);

// The frame that shows which button has the focus, drawn inside `area`.
void drawFocusFrame(QPainter& p, const QRect& area);

// The label-over-picture button: a caption drawn over a raised picture. While the mouse button is held down
// the caption moves 10 twips down. Screen readers see a push button named by its caption. Tab reaches it
// (a dotted frame shows the focus); Space and Enter press it.
class PictureButton : public QAbstractButton {
    Q_OBJECT
public:
    PictureButton(const QString& caption, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};

// Creates the picture `bottone(i)` with the caption button `copi(i)` over it, placed in twips.
PictureButton* addPictureButton(QWidget* parent, const QString& pictureName, const QString& captionName, int index,
                                const QString& caption, int left, int top, int width, int height);

// A text box bound to a stored field: it takes only characters that Windows-1252 can hold (others are left
// out of what is typed or pasted, the rest kept), at most maxLength of them; a control character (a line break or tab in a pasted text, DEL, a C1 control) becomes a
// blank, also in a text set by the program or through a validator a window puts in place of the box's own;
// Enter is swallowed and reported as enterPressed().
class TextBox : public QLineEdit {
    Q_OBJECT
public:
    explicit TextBox(QWidget* parent, int maxLength = 32767);

signals:
    void enterPressed();

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

// A box of several lines bound to a stored text: it takes only characters that Windows-1252 can hold, at
// most maxLength of them, a line break counting two (it is stored as CR LF); Enter starts a new line; any
// other control character becomes a blank, also in a pasted text or one set by the program.
class NotesBox : public QPlainTextEdit {
    Q_OBJECT
public:
    NotesBox(QWidget* parent, int maxLength);

    // The text with its line breaks as CR LF.
    QString storedText() const;
    // Shows a stored text whatever its length: CR LF, a bare CR and a bare LF are line breaks.
    void setStoredText(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;
    void inputMethodEvent(QInputMethodEvent* e) override;

private:
    void insertTyped(const QString& text);
    void cleanUp();
    int m_maxLength;
    bool m_cleaning = false;
};

// Runs check() when the box loses the focus to another control of its window. A focus lost because another
// window (a message box, a dialog) became active does not count, nor does one lost while check() runs.
void onLostFocus(QWidget* box, std::function<void()> check);

// A label showing data: always plain text. Screen readers read it by the value it shows: its accessible
// name is its text, whatever text it is given and however; a caption that says what the value is can be its
// accessible description.
class DataLabel : public QLabel {
    Q_OBJECT
public:
    explicit DataLabel(const QString& text, QWidget* parent);
};

// Sets up a grid whose rows the user reads and clicks (a window's `elenco`): never edited in place, no word
// wrap, no row headings, rows of a fixed height of rowHeight twips, column headings that are neither clicked
// nor highlighted; Tab leaves it (the arrow keys move inside). How rows are selected is left to the window.
// Its rows end whole at its foot and above its horizontal scroll bar (wholeRowsAboveScrollBar).
void setupListGrid(QTableView* grid, int rowHeight);

// The row that only part of would show at the foot of the grid, or above its horizontal scroll bar, is
// covered by the grid's background: the rows shown end with a whole one.
void wholeRowsAboveScrollBar(QTableView* grid);

// The rows at the end of the grid's list that show nothing in its shown columns (the empty rows that fill a
// short list) are shown as far as the grid's foot and hidden beyond it, so that no scroll bar leads to them
// alone. The grid keeps them so when its model is reset and when its size or scroll bars change; a window
// whose grid fills in other ways calls this again after a fill.
void showFillerRowsToFoot(QTableView* grid);

// Shows a colour given as its legacy number (R + 256 G + 65536 B) as the background of a swatch, which screen
// readers name "Colore" and the number.
void showSwatchColour(QWidget* swatch, qint64 colour);

// What a screen reader reads of a cell or column heading of a list that shows `text`: the text without the blanks
// around it (a stored field's filling). A model gives it as Qt::AccessibleTextRole.
QString readableCellText(const QString& text);
// Sets the text a cell of a list grid shows, and what a screen reader reads of it (readableCellText).
void setListCellText(QTableWidgetItem* item, const QString& text);

// Whether the event is a press of Enter, the main key or the keypad's.
bool isEnterPress(const QEvent* event);

// A caption label that names a box for screen readers.
QLabel* addCaption(QWidget* parent, const QString& text, QWidget* buddy, int left, int top, int width, int height);

}  // namespace platform
