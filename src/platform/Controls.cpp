#include "Controls.h"

#include <QAccessibleWidget>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidgetItem>
#include <QValidator>

#include <algorithm>

#include "Cp1252.h"
#include "Form.h"
#include "Printer.h"

namespace platform {
namespace {

// C0 controls (line breaks and tabs among them), DEL and the C1 controls: never part of a one-line value.
bool isControl(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

void controlsToBlanks(QString& input)
{
    for (QChar& c : input)
        if (isControl(c))
            c = QLatin1Char(' ');
}

// Keeps only what Windows-1252 can hold, each control character (typed or pasted) turned into a blank: a
// character the code page lacks is left out, and the rest of a paste stays.
class Cp1252Validator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override
    {
        controlsToBlanks(input);
        if (cp1252::canEncode(input))
            return Acceptable;
        QString kept;
        kept.reserve(input.size());
        int at = pos;
        for (qsizetype i = 0; i < input.size(); ++i) {
            if (cp1252::canEncode(input[i]))
                kept += input[i];
            else if (i < pos)
                --at;
        }
        input = kept;
        pos = at;
        return Acceptable;
    }
    void fixup(QString& input) const override
    {
        controlsToBlanks(input);
        QString out;
        for (QChar c : input)
            if (cp1252::canEncode(c))
                out += c;
        input = out;
    }
};

// What screen readers see of a data label: static text named by the text it shows now, exactly as shown.
class DataLabelAccessible : public QAccessibleWidget {
public:
    explicit DataLabelAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<const QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }
};

// What it sets, as its own accessible name or the caption label whose buddy it is says it, without the
// caption's access key and closing colon.
QString captionOf(const QAccessibleWidget& control)
{
    QString name = control.QAccessibleWidget::text(QAccessible::Name).trimmed();
    name.remove(QLatin1Char('&'));
    while (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name.trimmed();
}

// A combo box is read by what it sets and the value it holds ("Tipo del campo 1: Alfanumerico"): the label and
// the value together in its name, as every screen reader reads the name (Qt's own names a combo box by its
// value alone on this platform). Its list and, when it takes typing, its box are its children, as in Qt's.
class ComboAccessible : public QAccessibleWidget {
public:
    explicit ComboAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::ComboBox) {}
    QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        const QString value = combo()->isEditable() && combo()->lineEdit() ? combo()->lineEdit()->text()
                                                                             : combo()->currentText();
        if (t == QAccessible::Value)
            return value;
        if (t == QAccessible::Name) {
            const QString caption = captionOf(*this);
            if (caption.isEmpty() || value.trimmed().isEmpty())
                return caption.isEmpty() ? value : caption;
            return caption + QStringLiteral(": ") + value.trimmed();
        }
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return combo()->isEditable() && combo()->lineEdit() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(combo()->view());
        if (index == 1 && combo()->isEditable() && combo()->lineEdit())
            return QAccessible::queryAccessibleInterface(combo()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        if (child->object() == combo()->view())
            return 0;
        if (combo()->lineEdit() && child->object() == combo()->lineEdit())
            return 1;
        return -1;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = combo()->view()->isVisible();
        s.editable = combo()->isEditable();
        return s;
    }
    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    QString localizedActionDescription(const QString& action) const override
    {
        if (action == showMenuAction() || action == pressAction())
            return QStringLiteral("Apre l'elenco");
        return QAccessibleWidget::localizedActionDescription(action);
    }
    void doAction(const QString& action) override
    {
        if (action != showMenuAction() && action != pressAction())
            QAccessibleWidget::doAction(action);
        else if (combo()->view()->isVisible())
            combo()->hidePopup();
        else
            combo()->showPopup();
    }
};

// A scroll bar is named by the box or list it scrolls ("Scorrimento verticale: Note") unless it has a name
// of its own; its value, range and step are those of the bar.
class ScrollBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ScrollBarAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::ScrollBar) {}
    QScrollBar* bar() const { return static_cast<QScrollBar*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return QString::number(bar()->value());
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        QString name = bar()->accessibleName();
        if (!name.isEmpty())
            return name;
        name = bar()->orientation() == Qt::Vertical ? QStringLiteral("Scorrimento verticale")
                                                    : QStringLiteral("Scorrimento orizzontale");
        // A scroll area holds its bars in containers of its own.
        for (QWidget* up = bar()->parentWidget(); up && !up->isWindow(); up = up->parentWidget())
            if (qobject_cast<QAbstractScrollArea*>(up)) {
                QAccessibleInterface* area = QAccessible::queryAccessibleInterface(up);
                const QString what = area ? area->text(QAccessible::Name).trimmed() : QString();
                if (!what.isEmpty())
                    name += QStringLiteral(": ") + what;
                break;
            }
        return name;
    }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QVariant currentValue() const override { return bar()->value(); }
    void setCurrentValue(const QVariant& value) override { bar()->setValue(value.toInt()); }
    QVariant maximumValue() const override { return bar()->maximum(); }
    QVariant minimumValue() const override { return bar()->minimum(); }
    QVariant minimumStepSize() const override { return bar()->singleStep(); }
};

QAccessibleInterface* controlAccessible(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* w = static_cast<QWidget*>(object);
    if (className == QLatin1String(DataLabel::staticMetaObject.className()))
        return new DataLabelAccessible(w);
    if (className == QLatin1String("QComboBox"))
        return new ComboAccessible(w);
    if (className == QLatin1String("QScrollBar"))
        return new ScrollBarAccessible(w);
    return nullptr;
}

}  // namespace

void useAccessibleControls()
{
    static const bool installed = (QAccessible::installFactory(controlAccessible), true);
    Q_UNUSED(installed);
}

QFont windowFont()
{
    // The windows were laid out for a bitmap sans-serif face of 8.25 points, narrower than Arial at that size:
    // the narrow cut of the Arial-compatible face (fonts-liberation) keeps every caption whole on any desktop.
    QFont f;
    f.setFamilies({QStringLiteral("Liberation Sans Narrow"), QStringLiteral("Arial Narrow")});
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(8.25);
    return f;
}

void useProgramFont()
{
    const QFont f = windowFont();
    if (QApplication::font() != f)
        QApplication::setFont(f);
}

QPixmap drawnIcon(int size, const std::function<void(QPainter&)>& draw)
{
    QImage image(2 * size, 2 * size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(2, 2);
        draw(p);
    }
    image.setDevicePixelRatio(2);
    return QPixmap::fromImage(image);
}

PictureButton::PictureButton(const QString& caption, QWidget* parent) : QAbstractButton(parent)
{
    // Screen readers read the caption it shows now (Qt's button interface names a button by its text while
    // no accessible name is set): a caption changed later ("Annulla" to "Continua") is read as changed.
    setText(caption);
    // A stop of Tab, pressed by Space and Enter (Form); a click leaves the focus where it was, so that the
    // box being typed into is not left by the click that confirms it.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

QSize PictureButton::sizeHint() const { return QSize(px(1200), px(375)); }

void PictureButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(250, 250, 250));
    g.setColorAt(1, QColor(200, 205, 215));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(120, 125, 135));
    p.setBrush(g);
    p.drawRoundedRect(r, 4, 4);
    const int shift = isDown() ? qMax(1, px(10)) : 0;
    p.setPen(isEnabled() ? QColor(Qt::black) : QColor(Qt::gray));
    p.drawText(rect().translated(0, shift), Qt::AlignCenter | Qt::TextShowMnemonic, text());  // its key underlined
    if (hasFocus())
        drawFocusFrame(p, rect());
}

void drawFocusFrame(QPainter& p, const QRect& area)
{
    // A dotted frame inside the edge, drawn without antialiasing: a few short lines.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(20, 40, 90), 1, Qt::DotLine));
    p.drawRect(area.adjusted(3, 3, -4, -4));
    p.restore();
}

PictureButton* addPictureButton(QWidget* parent, const QString& pictureName, const QString& captionName, int index,
                                const QString& caption, int left, int top, int width, int height)
{
    auto* picture = new QWidget(parent);
    picture->setObjectName(arrayName(pictureName, index));
    placeTwips(picture, left, top, width, height);
    auto* button = new PictureButton(caption, picture);
    button->setObjectName(arrayName(captionName, index));
    button->setGeometry(0, 0, picture->width(), picture->height());
    return button;
}

TextBox::TextBox(QWidget* parent, int maxLength) : QLineEdit(parent)
{
    setMaxLength(maxLength);
    setValidator(new Cp1252Validator(this));
    // What the validator did not see (setText, another validator) is put right once it is in the box.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (std::none_of(t.begin(), t.end(), isControl))
            return;
        QString clean = t;
        controlsToBlanks(clean);
        const int at = cursorPosition();
        setText(clean);
        setCursorPosition(at);
    });
}

void TextBox::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        emit enterPressed();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

namespace {

// A text as the notes box holds it: every line break as LF, other control characters as blanks, characters
// the code page cannot hold left out.
QString notesText(QStringView in)
{
    QString out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const QChar c = in[i];
        if (c == u'\r') {
            out += QLatin1Char('\n');
            if (i + 1 < in.size() && in[i + 1] == u'\n')
                ++i;
        } else if (c == u'\n' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
            out += QLatin1Char('\n');
        } else if (isControl(c)) {
            out += QLatin1Char(' ');
        } else if (cp1252::canEncode(c)) {
            out += c;
        }
    }
    return out;
}

// Length as stored: a line break is CR LF.
int storedLength(QStringView text)
{
    int n = 0;
    for (QChar c : text)
        n += (c == u'\n' || c == QChar::ParagraphSeparator) ? 2 : 1;
    return n;
}

}  // namespace

NotesBox::NotesBox(QWidget* parent, int maxLength) : QPlainTextEdit(parent), m_maxLength(maxLength)
{
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(this, &QPlainTextEdit::textChanged, this, &NotesBox::cleanUp);
}

QString NotesBox::storedText() const
{
    QString t = toPlainText();
    t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return t;
}

void NotesBox::setStoredText(const QString& text) { setPlainText(notesText(text)); }

void NotesBox::insertTyped(const QString& text)
{
    QString clean = notesText(text);
    QTextCursor cursor = textCursor();
    const int room = m_maxLength - storedLength(toPlainText()) + storedLength(cursor.selectedText());
    int used = 0, keep = 0;
    while (keep < clean.size()) {
        const int l = clean[keep] == u'\n' ? 2 : 1;
        if (used + l > room)
            break;
        used += l;
        ++keep;
    }
    clean.truncate(keep);
    if (clean.isEmpty() && !cursor.hasSelection())
        return;
    cursor.insertText(clean);
    setTextCursor(cursor);
}

void NotesBox::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        insertTyped(QStringLiteral("\n"));
        e->accept();
        return;
    }
    const QString t = e->text();
    if (!t.isEmpty() && std::none_of(t.begin(), t.end(), isControl) &&
        !(e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        insertTyped(t);
        e->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void NotesBox::insertFromMimeData(const QMimeData* source)
{
    if (source && source->hasText())
        insertTyped(source->text());
}

void NotesBox::inputMethodEvent(QInputMethodEvent* e)
{
    if (!e->commitString().isEmpty()) {
        insertTyped(e->commitString());
        QInputMethodEvent rest(e->preeditString(), e->attributes());
        QPlainTextEdit::inputMethodEvent(&rest);
        return;
    }
    QPlainTextEdit::inputMethodEvent(e);
}

// What reached the box another way (drag and drop, the program) is put right once it is in it.
void NotesBox::cleanUp()
{
    if (m_cleaning)
        return;
    const QString now = toPlainText();
    const QString clean = notesText(now);
    if (clean == now)
        return;
    m_cleaning = true;
    const int at = textCursor().position();
    setPlainText(clean);
    QTextCursor c = textCursor();
    c.setPosition(std::min<int>(at, int(clean.size())));
    setTextCursor(c);
    m_cleaning = false;
}

namespace {

class LostFocusFilter : public QObject {
public:
    LostFocusFilter(QWidget* box, std::function<void()> check) : QObject(box), m_check(std::move(check))
    {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut && !m_running) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            auto* box = static_cast<QWidget*>(watched);
            const QWidget* window = box->window();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && window->isVisible() &&
                !(qobject_cast<const Form*>(window) && static_cast<const Form*>(window)->unloading())) {
                m_running = true;
                m_check();
                m_running = false;
            }
        }
        return false;
    }

private:
    std::function<void()> m_check;
    bool m_running = false;
};

}  // namespace

void onLostFocus(QWidget* box, std::function<void()> check) { new LostFocusFilter(box, std::move(check)); }

DataLabel::DataLabel(const QString& text, QWidget* parent) : QLabel(parent)
{
    useAccessibleControls();
    setTextFormat(Qt::PlainText);
    setText(text);
}

QLabel* addCaption(QWidget* parent, const QString& text, QWidget* buddy, int left, int top, int width, int height)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    placeTwips(l, left, top, width, height);
    if (buddy) {
        l->setBuddy(buddy);
        // Read without the blanks a caption may carry after it.
        const QString name = text.trimmed();
        buddy->setAccessibleName(name);
        // A combo box that takes typing: its box is read by the caption too.
        if (auto* combo = qobject_cast<QComboBox*>(buddy); combo && combo->lineEdit())
            combo->lineEdit()->setAccessibleName(name);
    }
    return l;
}

namespace {

// A list grid's cell: its text on one line without the blanks a stored text ends with, over the selection
// and under the focus frame as the style draws them. The text is laid out once, and measured only when it
// may not fit, to be cut with an ellipsis; a cell with a picture or a check box is drawn the usual way.
class ListGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        if (opt.features & (QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QWidget* widget = opt.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect textRect = opt.rect.adjusted(margin, 0, -margin, 0);
        qsizetype end = opt.text.size();
        while (end > 0 && opt.text.at(end - 1) == u' ')
            --end;
        QString text = opt.text.left(end);
        if (!text.isEmpty() && textRect.width() > 0) {
            const QFontMetrics metrics(opt.font);
            if (text.size() * qsizetype(metrics.maxWidth()) > textRect.width())
                text = metrics.elidedText(text, opt.textElideMode, textRect.width());
            const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                               : (opt.state & QStyle::State_Active)  ? QPalette::Normal
                                                                                     : QPalette::Inactive;
            painter->setPen(opt.palette.color(
                group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
            painter->setFont(opt.font);
            int flags = int(QStyle::visualAlignment(opt.direction, opt.displayAlignment)) | Qt::TextSingleLine;
            if (metrics.height() <= textRect.height())
                flags |= Qt::TextDontClip;  // it fits: no clip to set up
            painter->drawText(textRect, flags, text);
        }

        if (opt.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(opt);
            focus.rect = textRect;
            focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
            const QPalette::ColorGroup group =
                (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
            focus.backgroundColor = opt.palette.color(
                group, (opt.state & QStyle::State_Selected) ? QPalette::Highlight : QPalette::Window);
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
        }
    }
};

}  // namespace

void setupListGrid(QTableView* grid, int rowHeight)
{
    grid->setItemDelegate(new ListGridDelegate(grid));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setTabKeyNavigation(false);  // Tab leaves the grid; the arrow keys move inside it
    grid->setWordWrap(false);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(px(rowHeight));
    grid->horizontalHeader()->setSectionsClickable(false);
    grid->horizontalHeader()->setHighlightSections(false);
    wholeRowsAboveScrollBar(grid);
}

namespace {

// The strip between the last whole row of a grid and its foot or its horizontal scroll bar.
class RowsEnd : public QWidget {
public:
    explicit RowsEnd(QTableView* grid) : QWidget(grid), m_grid(grid)
    {
        setObjectName(QStringLiteral("rowsEnd"));
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Base);
        hide();
        grid->viewport()->installEventFilter(this);
        grid->horizontalScrollBar()->installEventFilter(this);
        connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, this, &RowsEnd::place);
        connect(grid->verticalHeader(), &QHeaderView::sectionCountChanged, this, &RowsEnd::place);
        connect(grid->verticalHeader(), &QHeaderView::sectionResized, this, &RowsEnd::place);
    }

    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Resize || e->type() == QEvent::Show || e->type() == QEvent::Hide)
            place();
        return false;
    }

    void place()
    {
        const QWidget* view = m_grid->viewport();
        const int height = view->height();
        // From the top row shown down to the first row the viewport cuts, at the foot of the grid or above
        // its horizontal scroll bar; past the last row, rows of the grid's own height follow, so that a grid
        // refilled later ends where it would with rows.
        const int rows = m_grid->model() ? m_grid->model()->rowCount() : 0;
        const int step = std::max(1, m_grid->verticalHeader()->defaultSectionSize());
        int r = m_grid->rowAt(0);
        int y = r >= 0 ? m_grid->rowViewportPosition(r) : 0;
        if (r < 0)
            r = rows;
        int end = 0;
        for (;; ++r) {
            const int rowHeight = r < rows ? (m_grid->isRowHidden(r) ? 0 : m_grid->rowHeight(r)) : step;
            if (y + rowHeight > height)
                break;
            y += rowHeight;
            end = std::max(end, y);
        }
        if (end >= height) {
            hide();
            return;
        }
        setGeometry(view->x(), view->y() + end, view->width(), height - end);
        show();
        raise();
    }

private:
    QTableView* m_grid;
};

}  // namespace

void wholeRowsAboveScrollBar(QTableView* grid)
{
    if (!grid->findChild<QWidget*>(QStringLiteral("rowsEnd"), Qt::FindDirectChildrenOnly))
        new RowsEnd(grid);
}

namespace {

// Shows the empty rows at the end of a grid's list as far as its foot and hides those beyond it.
class FillerRows : public QObject {
public:
    explicit FillerRows(QTableView* grid) : QObject(grid), m_grid(grid)
    {
        setObjectName(QStringLiteral("fillerRows"));
        grid->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Resize)
            fit();
        return false;
    }

    void watch(QAbstractItemModel* model)
    {
        if (model)
            connect(model, &QAbstractItemModel::modelReset, this, &FillerRows::fit, Qt::UniqueConnection);
    }

    void fit()
    {
        // Nothing while the grid is being destroyed (a grid no more by then), when its model goes too.
        if (!qobject_cast<QTableView*>(parent()))
            return;
        const QAbstractItemModel* model = m_grid->model();
        if (!model)
            return;
        const int rows = model->rowCount();
        const int columns = model->columnCount();
        auto empty = [&](int r) {
            for (int c = 0; c < columns; ++c)
                if (!m_grid->isColumnHidden(c) && !model->index(r, c).data().toString().trimmed().isEmpty())
                    return false;
            return true;
        };
        int last = rows - 1;
        while (last >= 0 && empty(last))
            --last;
        // The listed rows are all shown; the walk over them is needed only when some of the hidden rows are
        // not among the empty rows after them.
        const QHeaderView* header = m_grid->verticalHeader();
        int hiddenAfter = 0;
        for (int r = last + 1; r < rows; ++r)
            hiddenAfter += m_grid->isRowHidden(r) ? 1 : 0;
        if (header->hiddenSectionCount() > hiddenAfter)
            for (int r = 0; r <= last; ++r)
                if (m_grid->isRowHidden(r))
                    m_grid->setRowHidden(r, false);
        // Their height counts only as far as the foot: past it no filler row fits.
        const int room = m_grid->viewport()->height();
        int y = 0;
        for (int r = 0; r <= last && y <= room; ++r)
            y += m_grid->rowHeight(r);
        const int step = std::max(1, header->defaultSectionSize());
        for (int r = last + 1; r < rows; ++r) {
            const bool fits = y + step <= room;
            if (m_grid->isRowHidden(r) == fits)
                m_grid->setRowHidden(r, !fits);
            if (fits)
                y += step;
        }
    }

private:
    QTableView* m_grid;
};

}  // namespace

void showFillerRowsToFoot(QTableView* grid)
{
    auto* filler = grid->findChild<FillerRows*>(QStringLiteral("fillerRows"), Qt::FindDirectChildrenOnly);
    if (!filler)
        filler = new FillerRows(grid);
    filler->watch(grid->model());
    filler->fit();
}

void showSwatchColour(QWidget* swatch, qint64 colour)
{
    QPalette p = swatch->palette();
    p.setColor(QPalette::Window, legacyColour(colour));
    swatch->setPalette(p);
    swatch->setAccessibleName(QStringLiteral("Colore ") + QString::number(colour));
}

QString readableCellText(const QString& text) { return text.trimmed(); }

void setListCellText(QTableWidgetItem* item, const QString& text)
{
    item->setText(text);
    item->setData(Qt::AccessibleTextRole, readableCellText(text));
}

bool isEnterPress(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace platform
