// Every window of the program at its own size and in the program's font: the text of every label, button,
// check box, option, frame caption and grid heading fits its control, and a grid shows a scroll bar only when
// something it holds lies beyond its edge and ends with a whole row.
#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include "../selection/SelectionFixtures.h"
#include "app/Startup.h"
#include "agenda/AgendaWindows.h"
#include "cards/CardsWindows.h"
#include "exchange/ExchangeWindows.h"
#include "labels/LabelsWindows.h"
#include "mailing/MailingWindows.h"
#include "platform/Controls.h"
#include "platform/Form.h"
#include "platform/Paths.h"
#include "platform/WindowRegistry.h"
#include "printforms/PrintFormsWindows.h"
#include "reports/zefelen.h"
#include "shell/ShellWindows.h"
#include "store/Globals.h"
#include "store/StoreWindows.h"
#include "support/TestSupport.h"
#include "EveryWindow.h"
#include "ShellFixtures.h"

using platform::WindowRegistry::find;

namespace {

QString withoutMnemonic(QString text)
{
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

QString where(const QWidget* w, const QString& text)
{
    QString path = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    for (const QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (!p->objectName().isEmpty()) {
            path = p->objectName() + QLatin1Char('/') + path;
            break;
        }
    return QStringLiteral("%1 \"%2\"").arg(path, text);
}

// Whether `text` drawn with `flags` in `font` fits `room` (a wrapping text may take several lines).
bool fits(const QFont& font, const QRect& room, const QString& text, int flags)
{
    const QRect needed = QFontMetrics(font).boundingRect(room, flags, text);
    return needed.width() <= room.width() && needed.height() <= room.height();
}

void checkLabel(const QLabel* l, QStringList& cut)
{
    if (l->text().isEmpty() || !l->pixmap().isNull())
        return;
    // Blanks that pad a value at its end are not text that could be cut.
    QString text = l->text();
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    if (l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
        QTextDocument doc;
        doc.setHtml(text);
        text = doc.toPlainText();
    }
    if (l->buddy())
        text = withoutMnemonic(text);
    QRect room = l->contentsRect();
    const int m = l->margin();
    room.adjust(m, m, -m, -m);
    if (l->indent() > 0)
        room.adjust(l->indent(), 0, 0, 0);
    const int flags = int(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : 0);
    if (!fits(l->font(), room, text, flags))
        cut << where(l, text);
}

void checkButton(const QAbstractButton* b, QStringList& cut)
{
    const QString text = withoutMnemonic(b->text());
    if (text.isEmpty())
        return;
    // A tool button that shows only its icon draws no text: its text is the tool-tip's and the screen reader's.
    if (auto* t = qobject_cast<const QToolButton*>(b); t && t->toolButtonStyle() == Qt::ToolButtonIconOnly &&
                                                       !t->icon().isNull())
        return;
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = text;
    QRect room = b->rect();
    if (qobject_cast<const QCheckBox*>(b))
        room = b->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, b);
    else if (qobject_cast<const QRadioButton*>(b))
        room = b->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, b);
    else if (qobject_cast<const QPushButton*>(b))
        room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
    if (!fits(b->font(), room, text, Qt::AlignCenter))
        cut << where(b, text);
}

void checkFrame(const QGroupBox* g, QStringList& cut)
{
    if (g->title().isEmpty())
        return;
    QStyleOptionGroupBox opt;
    opt.initFrom(g);
    opt.text = g->title();
    opt.lineWidth = 1;
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    opt.textAlignment = g->alignment();
    const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
    if (!g->rect().contains(label))
        cut << where(g, g->title());
}

void checkHeadings(const QTableView* grid, QStringList& cut)
{
    const QHeaderView* h = grid->horizontalHeader();
    if (!grid->model() || h->isHidden())
        return;
    const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        if (h->isSectionHidden(c) || h->sectionSize(c) == 0)
            continue;
        const QString text = grid->model()->headerData(c, Qt::Horizontal).toString();
        if (text.isEmpty())
            continue;
        QFont font = h->font();
        const QVariant f = grid->model()->headerData(c, Qt::Horizontal, Qt::FontRole);
        if (f.canConvert<QFont>())
            font = f.value<QFont>();
        const QRect room(0, 0, h->sectionSize(c) - 2 * margin, h->height());
        if (!fits(font, room, text, Qt::AlignCenter))
            cut << where(grid, text);
    }
}

// Whether a column shows the user something: it is not hidden, and it has a heading or a cell that is more than
// a bare whole number (a column of numbers without a heading holds record numbers for the program's use).
bool showsSomething(const QTableView* grid, int c)
{
    const QAbstractItemModel* model = grid->model();
    if (grid->isColumnHidden(c) || grid->columnWidth(c) <= 0)
        return false;
    if (!model->headerData(c, Qt::Horizontal).toString().trimmed().isEmpty())
        return true;
    for (int r = 0; r < model->rowCount(); ++r) {
        const QString cell = model->index(r, c).data().toString().trimmed();
        bool number = false;
        cell.toLongLong(&number);
        if (!cell.isEmpty() && !number)
            return true;
    }
    return false;
}

// A horizontal scroll bar is shown only when a column that shows the user something lies beyond the grid's
// right edge, a vertical one only when a row that holds something lies below its foot; and no row is cut at
// the foot of the grid (by the horizontal bar or by the grid's edge): the rows shown end with a whole one.
void checkScrollBar(const QTableView* grid, QStringList& cut)
{
    const QAbstractItemModel* model = grid->model();
    if (!model || !grid->isVisible())
        return;
    const QWidget* view = grid->viewport();
    if (grid->horizontalScrollBar()->isVisible()) {
        bool beyond = false;
        for (int c = 0; c < model->columnCount() && !beyond; ++c)
            beyond = showsSomething(grid, c) &&
                     grid->columnViewportPosition(c) + grid->columnWidth(c) > view->width();
        if (!beyond)
            cut << where(grid, QStringLiteral("barra di scorrimento orizzontale senza nulla di nascosto"));
    }
    if (grid->verticalScrollBar()->isVisible()) {
        // The rows down to the last one that holds something in a column the grid shows; the empty rows that
        // fill a short list are not worth a bar.
        int rows = 0, filled = 0;
        for (int r = 0; r < model->rowCount(); ++r) {
            rows += grid->isRowHidden(r) ? 0 : grid->rowHeight(r);
            for (int c = 0; c < model->columnCount(); ++c)
                if (!grid->isColumnHidden(c) && !model->index(r, c).data().toString().trimmed().isEmpty()) {
                    filled = rows;
                    break;
                }
        }
        if (filled <= view->height())
            cut << where(grid, QStringLiteral("barra di scorrimento verticale con tutte le righe piene visibili"));
    }
    const int cutRow = grid->rowAt(view->height() - 1);
    if (cutRow >= 0 && grid->rowViewportPosition(cutRow) + grid->rowHeight(cutRow) > view->height()) {
        const QPoint inRow(view->width() / 2, grid->rowViewportPosition(cutRow) + 1);
        if (grid->childAt(view->mapTo(grid, inRow)) == view)
            cut << where(grid, QStringLiteral("riga %1 tagliata in fondo alla griglia").arg(cutRow + 1));
    }
}

QStringList cutTexts(QWidget* window)
{
    QStringList cut;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window)
            continue;
        if (auto* l = qobject_cast<QLabel*>(w))
            checkLabel(l, cut);
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            checkButton(b, cut);
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            checkFrame(g, cut);
        else if (auto* t = qobject_cast<QTableView*>(w)) {
            checkHeadings(t, cut);
            checkScrollBar(t, cut);
        }
    }
    return cut;
}

}  // namespace

class TestCaptionsFit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        app::registerAllWindows();
    }

    // Every window the program can open is looked at below.
    void everyWindow() { QCOMPARE(platform::WindowRegistry::names(), testing::everyWindow()); }

    void captionsFit_data()
    {
        QTest::addColumn<QString>("window");
        for (const QString& name : testing::everyWindow())
            QTest::newRow(qPrintable(name)) << name;
    }
    void captionsFit()
    {
        QFETCH(QString, window);
        QStringList cut;
        QVERIFY2(testing::lookAtWindow(window, [&](QWidget* w) { cut = cutTexts(w); }), qPrintable(window));
        QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("\n") + cut.join(QLatin1Char('\n'))));
    }

    // A screen reader reads every button, label button and option of a window by the caption it shows, also
    // after the window has changed that caption (the folder panel's "Continua").
    void buttonsReadTheirCaptions_data() { captionsFit_data(); }
    void buttonsReadTheirCaptions()
    {
        QFETCH(QString, window);
        QStringList misread;
        QVERIFY2(testing::lookAtWindow(window,
                                       [&](QWidget* w) {
                                           misread = misreadButtons(w);
                                           if (window == QLatin1String("zefpdf")) {
                                               testing::clickButton(w, QStringLiteral("sfoglia"));
                                               misread += misreadButtons(w);
                                           }
                                       }),
                 qPrintable(window));
        QVERIFY2(misread.isEmpty(), qPrintable(QStringLiteral("\n") + misread.join(QLatin1Char('\n'))));
    }

private:
    // The buttons of the window whose name for screen readers does not read the caption they show: mnemonics
    // left out, a line break read as a blank. The name may say more around the caption (what a "Sfoglia"
    // picks, whose the font is that a key shows). A button that shows only a picture, or only signs ("<<", an
    // arrow), has no words to read: its name says what it does.
    static QStringList misreadButtons(QWidget* window)
    {
        QStringList misread;
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
            if (b->window() != window)
                continue;
            const QString caption = withoutMnemonic(b->text()).simplified();
            if (std::none_of(caption.begin(), caption.end(), [](QChar c) { return c.isLetterOrNumber(); }))
                continue;
            if (auto* t = qobject_cast<QToolButton*>(b); t && t->toolButtonStyle() == Qt::ToolButtonIconOnly &&
                                                          !t->icon().isNull())
                continue;
            QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(b);
            const QString name = reader ? reader->text(QAccessible::Name).simplified() : QString();
            if (!name.contains(caption))
                misread << where(b, caption) + QStringLiteral(" letto \"%1\"").arg(name);
        }
        return misread;
    }
};

BRIVOLA_TEST_MAIN_ON_SCREEN(TestCaptionsFit, 1024, 768)
#include "tst_captionsfit.moc"
