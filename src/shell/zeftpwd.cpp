/*
 * Edits the names and passwords of users 1 to 30 through 18 rows that slide over the table. Row k
 * shows user selpag->value() + k; typing goes straight into m_table (names) and m_plain (plain
 * passwords), and fill() copies them back to the boxes after a scroll, so edits survive it.
 * SaveUserTable scrambles passwords into a copy and hands it to the store with m_read, the state
 * at loading. LoadUserTableForEditing has to run before fill() and saving, since it sets up these
 * tables.
 */
#include "zeftpwd.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QScrollBar>

#include "platform/Controls.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/Strings.h"
#include "platform/TextFile.h"
#include "store/FormParts.h"

using namespace platform;

namespace {

// Row k starts at 600 + 330 * k. With boxes 285 high this leaves 45 between rows; the last row, k
// = 17, runs from 6210 to 6495, where the scroll bar ends too.
constexpr int FirstRow = 600;
constexpr int RowStep = 330;
constexpr int NameLeft = 240, NameWidth = 4200;
constexpr int PasswordLeft = 4560, PasswordWidth = 3000;

}  // namespace

zeftpwd::zeftpwd(QWidget* parent) : Form(QStringLiteral("zeftpwd"), parent)
{
    setWindowTitle(QStringLiteral("Tabella utenti"));
    resizeTwips(8400, 8000);

    auto* frame = new QGroupBox(QStringLiteral("Tabella degli utenti e relative password di accesso"), this);
    placeTwips(frame, 120, 60, 8160, FirstRow + Rows * RowStep + 120);
    auto* names = new QLabel(QStringLiteral("Nome dell'utente"), frame);
    names->setObjectName(QStringLiteral("Label2"));
    placeTwips(names, NameLeft, 330, NameWidth, 240);
    auto* passwords = new QLabel(QStringLiteral("Password di accesso"), frame);
    passwords->setObjectName(QStringLiteral("Label3"));
    placeTwips(passwords, PasswordLeft, 330, PasswordWidth, 240);

    for (int k = 0; k < Rows; ++k) {
        const int top = FirstRow + k * RowStep;
        Text1[k] = new TextBox(frame);
        Text1[k]->setObjectName(arrayName(QStringLiteral("Text1"), k));
        placeTwips(Text1[k], NameLeft, top, NameWidth, 285);
        sc4[k] = new TextBox(frame, PasswordBoxLength);
        sc4[k]->setObjectName(arrayName(QStringLiteral("sc4"), k));
        sc4[k]->setEchoMode(QLineEdit::Password);  // shown and read as dots
        placeTwips(sc4[k], PasswordLeft, top, PasswordWidth, 285);
        // What the user types goes into the table at once; what the window shows does not count as typed.
        connect(Text1[k], &QLineEdit::textEdited, this, [this, k](const QString& text) {
            // Worked out at the moment of typing, as one box serves different users: with the bar
            // at 5, row 3 edits user 8.
            const int user = selpag->value() + k;
            m_table.row[user].Name = text;
            m_nameEdited[user] = true;
        });
        connect(sc4[k], &QLineEdit::textEdited, this, [this, k](const QString& text) {
            const int user = selpag->value() + k;
            m_plain[user] = text;
            m_passwordEdited[user] = true;
        });
        connect(Text1[k], &TextBox::enterPressed, this, [this, k] { Text1_Enter(k); });
        connect(sc4[k], &TextBox::enterPressed, this, [this, k] { sc4_Enter(k); });
    }

    selpag = new QScrollBar(Qt::Vertical, frame);
    selpag->setObjectName(QStringLiteral("selpag"));
    selpag->setAccessibleName(QStringLiteral("Scorrimento degli utenti"));
    // With 13 as the highest top user the last row reaches 13 + 17 = 30. The range is set before
    // valueChanged is connected, because moving the bar from its initial 0 to 1 would already call
    // fill().
    selpag->setRange(1, LastTopUser);
    selpag->setSingleStep(1);
    selpag->setPageStep(1);
    placeTwips(selpag, 7680, FirstRow, 255, Rows * RowStep - 45);
    connect(selpag, &QScrollBar::valueChanged, this, &zeftpwd::fill);

    const int below = 60 + FirstRow + Rows * RowStep + 120;
    auto* note = new QLabel(QStringLiteral("Attenzione: la prima riga è l'amministratore del sistema; "
                                           "la sua password non può essere cancellata."),
                            this);
    note->setObjectName(QStringLiteral("Label1"));
    note->setWordWrap(true);
    placeTwips(note, 240, below + 60, 7920, 450);

    static const char* const captions[3] = {"Conferma", "Annulla", "Disattiva"};
    for (int i = 0; i < 3; ++i) {
        auto* b = addPictureButton(this, QStringLiteral("Image4"), QStringLiteral("indice"), i,
                                   QString::fromUtf8(captions[i]), 3000 + 1740 * i, below + 600, 1560, 420);
        connect(b, &QAbstractButton::clicked, this, [this, i] { indice_Click(i); });
    }
    store::addVersionLabel(this, 240, below + 720);
}

void zeftpwd::Form_Load()
{
    centreOnScreen();
    LoadUserTableForEditing();
    show();
    {
        // setValue would call fill() if the bar moved, but not if it already stood at 1. With the
        // signal blocked, the explicit call below covers both cases once.
        const QSignalBlocker quiet(selpag);
        selpag->setValue(1);
    }
    fill();
    Text1[0]->setFocus();
    closeOnDeactivate();
}

void zeftpwd::LoadUserTableForEditing()
{
    m_nameEdited.fill(false);
    m_passwordEdited.fill(false);
    const int read = shell::ReadUserTable(m_table);
    // m_read keeps the state at loading while m_table takes the edits; saving needs both to tell
    // what changed.
    m_read = m_table;
    if (read != 0) {
        // No table: what an untouched window would store, so that only the users typed here count as changed.
        m_read = shell::NoUserTable();
        m_table = shell::AdministratorDefaults();
        m_fromDefaults = true;
        // The defaults hold plain passwords, so they are copied without unscrambling, and
        // m_fromDefaults makes the save scramble them.
        for (int u = 1; u <= shell::Users; ++u)
            m_plain[u] = m_table.row[u].Password;
        return;
    }
    m_fromDefaults = false;
    for (int u = 1; u <= shell::Users; ++u)
        m_plain[u] = shell::UnscramblePassword(m_table.row[u].Password);
}

// setText does not emit textEdited, so filling the boxes marks nobody as edited. The cursor goes
// to 0 so that a text longer than its box shows its beginning.
void zeftpwd::fill()
{
    const int v = selpag->value();
    for (int k = 0; k < Rows; ++k) {
        const int user = v + k;
        Text1[k]->setText(m_table.row[user].Name);
        Text1[k]->setCursorPosition(0);
        Text1[k]->setAccessibleName(QStringLiteral("Nome dell'utente %1").arg(user));
        sc4[k]->setText(m_plain[user]);
        sc4[k]->setCursorPosition(0);
        sc4[k]->setAccessibleName(QStringLiteral("Password dell'utente %1").arg(user));
    }
}

void zeftpwd::Text1_Enter(int k) { sc4[k]->setFocus(); }

// Enter walks down the rows. In the last one it scrolls by one: from top user 1, row 17 passes
// from user 18 to user 19, whose name gets the focus. At user 30 nothing happens.
void zeftpwd::sc4_Enter(int k)
{
    if (k < Rows - 1) {
        Text1[k + 1]->setFocus();
        return;
    }
    if (selpag->value() < LastTopUser) {
        selpag->setValue(selpag->value() + 1);
        Text1[Rows - 1]->setFocus();
    }
}

// Scrolls no further than needed. From top user 1, user 25 gives 25 - 18 + 1 = 8 and lands in row
// 17; a user above the top lands in row 0. Callers must rule out users past 30, who have no row.
void zeftpwd::showUser(int user)
{
    if (user < selpag->value())
        selpag->setValue(user);
    else if (user >= selpag->value() + Rows)
        selpag->setValue(qMin(user - Rows + 1, LastTopUser));
}

bool zeftpwd::SaveUserTable()
{
    if (trimBlanks(m_plain[1]).isEmpty()) {
        msgBox(QStringLiteral("La password dell'amministratore del sistema non può essere cancellata"), Buttons::Ok,
               Icon::Critical, QStringLiteral("Attenzione"));
        selpag->setValue(1);
        fill();
        Text1[1]->setFocus();
        return false;
    }

    shell::UserTable out = m_table;
    // With a loaded table and a new password typed for user 5 alone, just row 5 is scrambled; with
    // the defaults, each row is.
    for (int u = 1; u <= shell::Users; ++u) {
        // A password nobody typed goes back exactly as it was stored.
        if (!m_fromDefaults && !m_passwordEdited[u])
            continue;
        const auto scrambled = shell::ScramblePassword(m_plain[u]);
        if (!scrambled) {
            msgBox(QStringLiteral("La password dell'utente %1 non può essere memorizzata: le lettere accentate e i "
                                  "simboli sono ammessi solo nelle prime posizioni della password.\n"
                                  "Correggere la password e confermare di nuovo.")
                       .arg(u),
                   Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
            // The loop runs to shell::Users, but 30 is the last user a row can show: a higher
            // number gets the message without a change of focus. Nothing has been written at this
            // point.
            if (u <= LastTopUser + Rows - 1) {
                showUser(u);
                sc4[u - selpag->value()]->setFocus();
            }
            return false;
        }
        out.row[u].Password = *scrambled;
    }
    // Replaces whatever was typed as the name of user 1.
    out.row[1].Name = shell::DefaultAdministratorName;

    // Merged with what another copy stored meanwhile, user by user.
    switch (shell::StoreUserTable(m_read, out)) {
    case shell::UserTableStore::Written: return true;
    case shell::UserTableStore::Failed: TextFile::reportSaveFailure(Paths::dataFile(shell::UserTableFile)); return false;
    default: return false;
    }
}

void zeftpwd::indice_Click(int index)
{
    switch (index) {
    case 0:
        // After a failed save the window stays open with the edits still in memory.
        if (SaveUserTable())
            unload();
        return;
    case 1:
        unload();
        return;
    case 2:
        if (msgBox(QStringLiteral("Disattivando il sistema di password di protezione qualsiasi operatore del PC potrà "
                                  "utilizzare il programma Brivola senza alcun controllo. Confermi la disattivazione "
                                  "del sistema di protezione degli accessi e quindi la cancellazione della tabella "
                                  "degli utenti?"),
                   Buttons::YesNo, Icon::Question, QStringLiteral("Attenzione")) != Answer::Yes)
            return;
        // Edits in the window play no part here: the table is deleted whole, and if that fails the
        // window stays open.
        if (!shell::DeleteUserTable()) {
            msgBox(QStringLiteral("Impossibile cancellare il file %1.\nIl sistema di protezione degli accessi resta "
                                  "attivo.")
                       .arg(QDir::toNativeSeparators(Paths::dataFile(shell::UserTableFile))),
                   Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
            return;
        }
        unload();
        return;
    }
}
