/*
 * Adds sending by e-mail to the general selection window: a tick box that narrows the cards
 * listed, and a mailing over the marked rows. The hidden list, the hidden text area and the socket
 * are made once in the constructor and lent to each mailing. While SendLetters runs, m_sending
 * blocks a second mailing and any unloading, and "Fine" only sets m_closeRequested. The progress
 * callback reads that flag to stop the mailing, and stampante_Click unloads the window afterwards.
 */
#include "zefmail.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QTableView>
#include <QTcpSocket>
#include <QTextEdit>

#include "LetterTemplates.h"
#include "platform/Messages.h"
#include "selection/SelectionModel.h"

using namespace platform;

namespace {

constexpr int CheckLeft = 9000;
constexpr int CheckWidth = 5595;
constexpr int CheckHeight = 195;
constexpr int CheckBase = 6540;  // less 240 for each row of search boxes
constexpr int RowPitch = 240;

}  // namespace

zefmail::zefmail(QWidget* parent) : SelectionWindow(selection::SelectionVariant::email(), parent)
{
    Check1 = new QCheckBox(QStringLiteral("Visualizza solo schede con abilitato flag \"invio a mezzo mail\""), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setAutoFillBackground(true);
    QPalette colours = Check1->palette();
    colours.setColor(QPalette::Window, Qt::white);
    colours.setColor(QPalette::WindowText, QColor(0, 0, 192));
    Check1->setPalette(colours);
    placeTwips(Check1, CheckLeft, CheckBase, CheckWidth, CheckHeight);

    // Check1 is the first control of the tab order.
    QList<QWidget*> chain;
    // The chain is copied before any change, because setTabOrder relinks the same chain this loop
    // walks. The controls created further down are not in it.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (w != Check1)
            chain << w;
    QWidget* previous = Check1;
    for (QWidget* w : chain) {
        setTabOrder(previous, w);
        previous = w;
    }
    setTabFirst(Check1);

    List2 = new QListWidget(this);
    List2->setObjectName(QStringLiteral("List2"));
    List2->hide();
    testo = new QTextEdit(this);
    testo->setObjectName(QStringLiteral("testo"));
    testo->setReadOnly(true);
    testo->hide();
    WS = new QTcpSocket(this);
    WS->setObjectName(QStringLiteral("WS"));
    // The channel only points to the socket and the list, which are children of the window;
    // setLimits later changes its time limits and leaves these pointers alone.
    m_channel.WS = WS;
    m_channel.List2 = List2;
}

void zefmail::Form_Load()
{
    SelectionWindow::Form_Load();
    // The base load can end with the window unloading, as when loadOwnSettings fails; the focus is
    // then left alone.
    if (!unloading())
        Check1->setFocus();
}

void zefmail::loadprospetto() { mailing::loadprospetto(tabulato, archiveNumber()); }

bool zefmail::loadOwnSettings()
{
    if (mailing::caricaparametrimail(m_message, m_lettersFolder))
        return true;
    msgBox(mailing::NoMailParametersMessage, Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
    return false;
}

// Each row of search boxes moves the tick box up by 240 twips: with 3 rows it stands at 6540 - 720
// = 5820.
void zefmail::caricacampiAdditions(int rows) { moveTwips(Check1, CheckLeft, CheckBase - RowPitch * rows); }

selection::SelectionFilter zefmail::currentFilter() const
{
    selection::SelectionFilter f = SelectionWindow::currentFilter();
    f.onlySendFlagged = Check1->isChecked();
    return f;
}

void zefmail::setLimits(const modSMTP::SmtpLimits& smtp, int mailProgramMs)
{
    m_channel.limits = smtp;
    m_channel.mailProgramLimitMs = mailProgramMs;
}

void zefmail::stampante_Click()
{
    if (m_sending)
        return;  // one mailing at a time
    // The marked rows in the grid's order, so that the grid can show the card being sent.
    std::vector<int> rows;
    // Runs parallel to `rows`: entry i of both belongs to the same card. Rows without a record
    // number above 0 are passed over even if marked.
    std::vector<int> records;
    for (int i = 0; i < m_model->listed(); ++i) {
        const selection::SelectionGridRow& r = m_model->row(i);
        if (r.mark == QLatin1String("SI") && r.record > 0) {
            rows.push_back(i);
            records.push_back(r.record);
        }
    }
    const auto fields = mailing::MergeFields::from(definition(), definitionExt(), CategoryNames());
    m_sending = true;
    mailing::SendLetters(archiveNumber(), tabulato->currentText(), records, fields, m_message, m_lettersFolder,
                         m_channel, testo->document(), [this, &rows](int i) {
                             // The callback's i counts the cards sent, not the grid rows: with
                             // rows 0, 2 and 5 marked, i = 1 selects grid row 2. Its result turns
                             // false once "Fine" was clicked.
                             const QModelIndex at = m_model->index(rows[size_t(i)], 0);
                             elenco->setCurrentIndex(at);
                             elenco->scrollTo(at);
                             return !m_closeRequested;
                         });
    // Must be cleared before unload(), since Form_QueryUnload refuses while it is set.
    m_sending = false;
    if (m_closeRequested)
        unload();
}

void zefmail::indice_Click()
{
    if (m_sending) {
        m_closeRequested = true;
        return;
    }
    SelectionWindow::indice_Click();
}

// SendLetters still works on this window's socket and document, so they must not go away under it.
bool zefmail::Form_QueryUnload() { return !m_sending; }
