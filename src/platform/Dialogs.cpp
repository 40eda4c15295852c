/*
 * Runs the modal printer, file, colour and font dialogs and returns what the user chose, or
 * nothing when the dialog is cancelled. Each dialog function looks at a script flag first: when it
 * is set no window opens, the dialog is logged, and the reply comes from a queue filled through
 * DialogScript. Otherwise the program's font is put in place before the dialog is built and run.
 * The font dialog is assembled here from plain widgets; the others are Qt's. The flag, queues and
 * logs are globals shared by all these functions, with no locking.
 */
#include "Dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QQueue>
#include <QStringList>
#include <QStyle>
#include <QTimer>

#include <cmath>

#include "AccessKeys.h"
#include "Controls.h"
#include "Numbers.h"

namespace platform {
namespace {

// printerSetupDialog neither reads nor writes this: the orientation goes in as its argument and
// comes back as its result, and is remembered only if setPrinterOrientation is called.
Orientation g_orientation = Orientation::Portrait;
bool g_script = false;
// One queue per kind of dialog, so answers of different kinds can be prepared in any order. Within
// a queue the first answer added is the first used, and an entry without a value plays a cancelled
// dialog.
QQueue<std::optional<Orientation>> g_printerAnswers;
QQueue<std::optional<QString>> g_fileOpenAnswers;
QQueue<std::optional<QColor>> g_colourAnswers;
QQueue<std::optional<FontChoice>> g_fontAnswers;
QStringList g_shown;
// The scripted printer setup logs its name but no title, so positions in this list need not match
// those in g_shown.
QStringList g_titles;

// Logs the dialog even when no answer is waiting; an empty queue then counts as a cancel, so a
// scripted run never blocks on a window.
template <typename T>
std::optional<T> scripted(const char* name, QQueue<std::optional<T>>& answers, const QString& title)
{
    g_shown << QLatin1String(name);
    g_titles << title;
    return answers.isEmpty() ? std::nullopt : answers.dequeue();
}

// The file dialog is the program's own, drawn in its font like every other window of it (a
// desktop's own dialog would show the desktop's font and size).
constexpr QFileDialog::Options OwnDialog = QFileDialog::DontUseNativeDialog;

// Turns the empty path that stands for "no file" into an empty optional, so callers have one case
// to test.
std::optional<QString> chosen(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

// Widens the columns of the dialog's detailed list that are narrower than their headings ("Dimensione",
// "Data ultima modifica"), whatever widths the dialog took from its defaults or its saved state.
void fitColumnHeadings(QFileDialog& dialog)
{
    for (QHeaderView* header : dialog.findChildren<QHeaderView*>()) {
        if (header->orientation() != Qt::Horizontal || !header->model())
            continue;
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        const int mark = header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
        const QFontMetrics metrics(header->font());
        for (int c = 0; c < header->count(); ++c) {
            const QString heading = header->model()->headerData(c, Qt::Horizontal).toString();
            // A heading 60 pixels wide with a margin of 4 and a sort mark of 16 needs 60 + 16 + 16
            // = 92 pixels. Columns already that wide keep their width, and hidden ones are left
            // alone.
            const int needed = metrics.horizontalAdvance(heading) + 4 * margin + mark;
            if (!header->isSectionHidden(c) && header->sectionSize(c) < needed)
                header->resizeSection(c, needed);
        }
    }
}

// The program's own file or folder dialog; the chosen path, or nothing.
std::optional<QString> runFileDialog(const QString& title, const QString& initial, const QString& filter,
                                     QFileDialog::FileMode mode, QFileDialog::AcceptMode accept,
                                     QFileDialog::Options options)
{
    useProgramFont();
    QFileDialog dialog(QApplication::activeWindow(), title, initial, filter);
    // setOptions replaces the whole set, so the caller's options are joined with OwnDialog here.
    // It comes before the other properties because Qt wants the choice of a non-native dialog made
    // first.
    dialog.setOptions(OwnDialog | options);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    // exec() blocks until the dialog closes, so the work is queued for its event loop. With the
    // dialog as context, the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, &dialog, [&dialog] { fitColumnHeadings(dialog); });  // once it shows
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // value(0) gives an empty string for an empty list, which chosen() turns into nothing.
    return chosen(dialog.selectedFiles().value(0));
}

}  // namespace

Orientation printerOrientation() { return g_orientation; }
void setPrinterOrientation(Orientation o) { g_orientation = o; }

std::optional<Orientation> printerSetupDialog(Orientation current)
{
    if (g_script) {
        g_shown << QStringLiteral("printer setup");
        return g_printerAnswers.isEmpty() ? std::nullopt : g_printerAnswers.dequeue();
    }
    useProgramFont();
    QPrinter printer;
    // The environment variable picks a printer by name; without it the QPrinter keeps the system's
    // default.
    const QString named = qEnvironmentVariable("BRIVOLA_PRINTER");
    if (!named.isEmpty())
        printer.setPrinterName(named);
    printer.setPageOrientation(current == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPageSetupDialog dialog(&printer, QApplication::activeWindow());
    dialog.setWindowTitle(QStringLiteral("Imposta stampante"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Only the orientation leaves this function. The printer object is local, so a paper size or
    // margin changed in the dialog is dropped with it.
    return printer.pageLayout().orientation() == QPageLayout::Landscape ? Orientation::Landscape
                                                                         : Orientation::Portrait;
}

std::optional<QString> fileOpenDialog(const QString& title, const QString& initial, const QString& filter)
{
    if (g_script)
        return scripted("file open", g_fileOpenAnswers, title);
    return runFileDialog(title, initial, filter, QFileDialog::ExistingFile, QFileDialog::AcceptOpen, {});
}

std::optional<QColor> colourDialog(const QColor& initial, const QString& title)
{
    if (g_script)
        return scripted("colour", g_colourAnswers, title);
    useProgramFont();
    const QColor c =
        QColorDialog::getColor(initial, QApplication::activeWindow(), title, QColorDialog::DontUseNativeDialog);
    // QColorDialog reports a cancel as an invalid colour.
    if (!c.isValid())
        return std::nullopt;
    return c;
}

void useMetricCompatibleFonts()
{
    // The static initialiser makes this run once however often it is called. A substitution is
    // added only for a family that is not installed, so a real Arial keeps being used where there
    // is one.
    static const bool done = [] {
        const std::pair<const char*, const char*> aliases[] = {
            {"Arial", "Liberation Sans"}, {"Times New Roman", "Liberation Serif"}, {"Courier New", "Liberation Mono"}};
        const QStringList installed = QFontDatabase::families();
        for (const auto& [name, metric] : aliases)
            if (!installed.contains(QLatin1String(name), Qt::CaseInsensitive))
                QFont::insertSubstitution(QLatin1String(name), QLatin1String(metric));
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

// The ceiling for a typed size and for the stored size shown at first.
constexpr double MaxFontSize = 1638;

// A point size as the user types it: "10", "10.5" or "10,5"; nothing when it is no size.
std::optional<double> fontSize(const QString& text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,4}(\\.[0-9]{0,2})?$"));
    if (!number.match(t).hasMatch())
        return std::nullopt;
    const double v = t.toDouble();
    if (v <= 0 || v > MaxFontSize)
        return std::nullopt;
    return v;
}


// The family the system draws for a name ("Liberation Sans" for "Arial" where only the former is installed).
QString shownFamily(const QString& name) { return QFontInfo(QFont(name)).family(); }

// The constructor fills the boxes from the initial choice, showSample() follows each change, and
// choice() reads the boxes once the dialog is accepted.
class FontDialog : public QDialog {
public:
    FontDialog(const FontChoice& initial, const QString& title, bool effects, QWidget* parent)
        : QDialog(parent), m_initial(initial)
    {
        setObjectName(QStringLiteral("FontDialog"));
        setWindowTitle(title);
        auto* grid = new QGridLayout(this);
        // Takes two grid rows, the label at `row` and its box below. The buddy lets the label's
        // access key move the focus to the box; "&Carattere:" also gives the accessible name
        // "Carattere".
        auto caption = [this, grid](const QString& text, QWidget* w, int row, int column) {
            auto* l = new QLabel(text, this);
            l->setBuddy(w);
            w->setAccessibleName(QString(text).remove(QLatin1Char('&')).remove(QLatin1Char(':')));
            // The box where a family or size is typed is read by the same name.
            if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit())
                combo->lineEdit()->setAccessibleName(w->accessibleName());
            grid->addWidget(l, row, column);
            grid->addWidget(w, row + 1, column);
        };
        m_family = new QComboBox(this);
        m_family->setObjectName(QStringLiteral("family"));
        m_family->setEditable(true);
        m_family->setInsertPolicy(QComboBox::NoInsert);
        m_family->addItems(QFontDatabase::families());
        // The family as it was stored: a name the system shows under another one is found by that one.
        const QString stored = initial.name.trimmed();
        // MatchFixedString ignores case, so "arial" finds "Arial".
        int at = m_family->findText(stored, Qt::MatchFixedString);
        if (at < 0 && !stored.isEmpty())
            at = m_family->findText(shownFamily(stored), Qt::MatchFixedString);
        m_family->setCurrentIndex(at);
        // Selecting an entry overwrites the edit text, so the stored name is put back after it. An
        // installed substitute may be selected in the list while the box still shows the stored
        // name.
        m_family->setEditText(stored.isEmpty() ? m_family->currentText() : stored);
        // Kept so that choice() can tell an edited family from an untouched one.
        m_shownInitially = m_family->currentText();
        caption(QStringLiteral("&Carattere:"), m_family, 0, 0);

        m_size = new QComboBox(this);
        m_size->setObjectName(QStringLiteral("size"));
        m_size->setEditable(true);
        m_size->setInsertPolicy(QComboBox::NoInsert);
        for (int s : QFontDatabase::standardSizes())
            m_size->addItem(QString::number(s));
        // A size that is not positive starts at 10 and a larger one stops at the maximum. Rounding
        // keeps to the two decimals fontSize() accepts: 8.254 becomes 825.4, then 825, then 8.25.
        m_size->setEditText(NumberText(std::round((initial.size > 0 ? std::min(initial.size, MaxFontSize) : 10) * 100) / 100));
        caption(QStringLiteral("&Dimensione:"), m_size, 0, 1);

        auto* styles = new QHBoxLayout;
        // The signal is connected after setChecked(), since showSample() uses the sample and the
        // buttons, which do not exist yet at this point.
        auto box = [this, styles](const char* name, const QString& text, bool on) {
            auto* b = new QCheckBox(text, this);
            b->setObjectName(QLatin1String(name));
            b->setChecked(on);
            styles->addWidget(b);
            connect(b, &QCheckBox::toggled, this, &FontDialog::showSample);
            return b;
        };
        m_bold = box("bold", QStringLiteral("&Grassetto"), initial.bold);
        m_italic = box("italic", QStringLiteral("C&orsivo"), initial.italic);
        // Without effects these two pointers stay null; showSample() and choice() test them before
        // use.
        if (effects) {
            m_underline = box("underline", QStringLiteral("&Sottolineato"), initial.underline);
            m_strikeOut = box("strikeOut", QStringLiteral("&Barrato"), initial.strikeOut);
        }
        grid->addLayout(styles, 2, 0, 1, 2);

        m_sample = new QLabel(QStringLiteral("AaBbYyZz"), this);
        m_sample->setObjectName(QStringLiteral("sample"));
        m_sample->setTextFormat(Qt::PlainText);
        m_sample->setAlignment(Qt::AlignCenter);
        m_sample->setMinimumSize(300, 80);
        m_sample->setFrameShape(QFrame::StyledPanel);
        grid->addWidget(m_sample, 3, 0, 1, 2);

        m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        grid->addWidget(m_buttons, 4, 0, 1, 2);

        // Connected last, when every widget showSample() touches has been created. The direct call
        // below then sets the first sample and the state of the OK button.
        connect(m_family, &QComboBox::editTextChanged, this, &FontDialog::showSample);
        connect(m_size, &QComboBox::editTextChanged, this, &FontDialog::showSample);
        showSample();
        assignAccessKeys(this);  // "OK" and "Annulla" beside the keys of the captions
    }

    FontChoice choice() const
    {
        // Starting from the initial choice keeps what the dialog offers no control for, such as
        // underline and strike-out when effects are off.
        FontChoice out = m_initial;
        const QString family = m_family->currentText().trimmed();
        // A family left as it was keeps the name it was stored under.
        if (family != m_shownInitially.trimmed())
            out.name = family;
        // Text that is no size leaves the initial size as it was.
        out.size = fontSize(m_size->currentText()).value_or(out.size);
        out.bold = m_bold->isChecked();
        out.italic = m_italic->isChecked();
        if (m_underline)
            out.underline = m_underline->isChecked();
        if (m_strikeOut)
            out.strikeOut = m_strikeOut->isChecked();
        return out;
    }

private:
    void showSample()
    {
        const auto size = fontSize(m_size->currentText());
        // OK is available only with a valid size and a family that is not blank, so an accepted
        // dialog has both.
        m_buttons->button(QDialogButtonBox::Ok)->setEnabled(size && !m_family->currentText().trimmed().isEmpty());
        QFont f(m_family->currentText().trimmed());
        // The sample stops at 72 points to keep the dialog small, and uses 10 while the typed size
        // is not valid. The size returned by choice() is not capped this way.
        f.setPointSizeF(std::min(size.value_or(10), 72.0));
        f.setBold(m_bold->isChecked());
        f.setItalic(m_italic->isChecked());
        f.setUnderline(m_underline && m_underline->isChecked());
        f.setStrikeOut(m_strikeOut && m_strikeOut->isChecked());
        m_sample->setFont(f);
    }

    FontChoice m_initial;
    QString m_shownInitially;
    QComboBox* m_family = nullptr;
    QComboBox* m_size = nullptr;
    QCheckBox* m_bold = nullptr;
    QCheckBox* m_italic = nullptr;
    // Null when the dialog was opened without effects, like m_strikeOut.
    QCheckBox* m_underline = nullptr;
    QCheckBox* m_strikeOut = nullptr;
    QLabel* m_sample = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};

}  // namespace

std::optional<FontChoice> fontDialog(const FontChoice& initial, const QString& title, bool effects)
{
    if (g_script)
        return scripted("font", g_fontAnswers, title);
    // Has to come before the dialog is built: its constructor asks which family the system draws
    // for the stored name, and the substitutions change that answer.
    useMetricCompatibleFonts();
    useProgramFont();
    FontDialog dialog(initial, title, effects, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

namespace DialogScript {
// Queued answers are kept, so they may be added before or after this call.
void enable() { g_script = true; }
// Also drops unused answers and both logs, so that nothing carries over into the next script.
void disable()
{
    g_script = false;
    g_printerAnswers.clear();
    g_fileOpenAnswers.clear();
    g_colourAnswers.clear();
    g_fontAnswers.clear();
    g_shown.clear();
    g_titles.clear();
}
bool enabled() { return g_script; }
// Passing no value makes the matching dialog behave as if it were cancelled; the same holds for
// the three functions below.
void answerPrinterSetup(std::optional<Orientation> answer) { g_printerAnswers.enqueue(answer); }
void answerFileOpen(std::optional<QString> answer) { g_fileOpenAnswers.enqueue(answer); }
void answerColour(std::optional<QColor> answer) { g_colourAnswers.enqueue(answer); }
void answerFont(std::optional<FontChoice> answer) { g_fontAnswers.enqueue(answer); }
// Hands over the names logged since the last call and leaves the log empty, so each dialog is
// reported once.
QStringList take()
{
    QStringList s;
    s.swap(g_shown);
    return s;
}
// Empties only the titles; the names stay until take() or disable().
QStringList takeTitles()
{
    QStringList s;
    s.swap(g_titles);
    return s;
}
}  // namespace DialogScript

}  // namespace platform
