/*
 * Lets the logged-in user replace his own password in the users table. Form_Load loads the table
 * and shows the window if that worked; indice_Click(0) then checks the current password, scrambles
 * the new one and saves it, and another index closes without saving. Passwords are compared and
 * stored in scrambled form. The user number is asked from the main window anew at loading and at
 * saving, and tested before it is used as a row index.
 */
#include "zefpasw.h"

#include <QGroupBox>
#include <QLabel>

#include "kartix.h"
#include "platform/Controls.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "platform/WindowRegistry.h"
#include "store/FormParts.h"

using namespace platform;

namespace {

// The logged-in user as the main window shows him; 0 without a main window.
int loggedInUser()
{
    const auto* main = kartix::instance();
    return main ? main->userNumber() : 0;
}

// User numbers start at 1: loggedInUser() gives 0 without a main window, and 0 has no password to
// change.
bool isUserRow(int user) { return user >= 1 && user <= shell::Users; }

}  // namespace

zefpasw::zefpasw(QWidget* parent) : Form(QStringLiteral("zefpasw"), parent)
{
    setWindowTitle(QStringLiteral("Imposta password"));
    resizeTwips(7200, 4620);

    auto* frame = new QGroupBox(QStringLiteral("Personalizza la password di accesso"), this);
    placeTwips(frame, 120, 60, 6960, 3360);
    for (int i = 0; i < 2; ++i) {
        Text1[i] = new TextBox(frame);
        Text1[i]->setObjectName(arrayName(QStringLiteral("Text1"), i));
        Text1[i]->setEchoMode(QLineEdit::Password);  // shown and read as dots
        placeTwips(Text1[i], 2520, 360 + 840 * i, 4200, 285);
    }
    addCaption(frame, QStringLiteral("Password attuale"), Text1[0], 240, 390, 2200, 240)
        ->setObjectName(arrayName(QStringLiteral("Label1"), 0));
    auto* hint = new QLabel(QStringLiteral("se la password non era mai stata definita, non inserire nulla"), frame);
    hint->setObjectName(arrayName(QStringLiteral("Label1"), 1));
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    placeTwips(hint, 2520, 660, 4200, 480);
    Text1[0]->setAccessibleDescription(hint->text());
    addCaption(frame, QStringLiteral("Nuova password"), Text1[1], 240, 1230, 2200, 240)
        ->setObjectName(QStringLiteral("Label2"));
    auto* advice = new QLabel(QStringLiteral("Utilizzate password mnemoniche facili da ricordare. Se dimenticate la "
                                             "password immessa, non potrete più accedere al programma!"),
                              frame);
    advice->setObjectName(QStringLiteral("Label3"));
    advice->setWordWrap(true);
    placeTwips(advice, 240, 1800, 6480, 1200);

    connect(Text1[0], &TextBox::enterPressed, Text1[1], [this] { Text1[1]->setFocus(); });
    connect(Text1[1], &TextBox::enterPressed, this, [this] { indice_Click(0); });

    static const char* const captions[2] = {"Conferma", "Annulla"};
    for (int i = 0; i < 2; ++i) {
        // The index i is what indice_Click receives: 0 confirms, 1 cancels. The left edges come to
        // 3360 and 5160, which leaves 240 between buttons 1560 wide.
        auto* b = addPictureButton(this, QStringLiteral("Image4"), QStringLiteral("indice"), i,
                                   QString::fromUtf8(captions[i]), 3720 + 1800 * i - 360, 3600, 1560, 420);
        connect(b, &QAbstractButton::clicked, this, [this, i] { indice_Click(i); });
    }
    store::addVersionLabel(this, 240, 3720);
}

void zefpasw::Form_Load()
{
    centreOnScreen();
    // Loading comes before show(): after a failure, already reported by LoadUserTable, the window
    // closes without having appeared.
    if (!LoadUserTable()) {
        unload();
        return;
    }
    show();
    Text1[0]->setFocus();
    closeOnDeactivate();
}

bool zefpasw::LoadUserTable()
{
    int answer;
    {
        // The inner block ends the wait cursor before a message box can open.
        WaitCursor hourglass;
        answer = shell::ReadUserTable(m_table);
    }
    const int user = loggedInUser();
    if (answer != 0 || !isUserRow(user)) {
        msgBox(QStringLiteral("Lettura della tabella degli utenti non riuscita: rivolgersi all'amministratore del "
                              "sistema"),
               Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
        return false;
    }
    // Kept scrambled, as stored: indice_Click scrambles what is typed and compares the two
    // results.
    CurrentUserPassword = m_table.row[user].Password;
    return true;
}

bool zefpasw::SaveNewPassword(const QString& scrambled)
{
    const int user = loggedInUser();
    if (!isUserRow(user))
        return false;
    // The change goes into a copy, so that StoreUserTable gets the table before and after it and
    // can tell them apart.
    shell::UserTable out = m_table;
    out.row[user].Password = scrambled;
    // Only this user's password changes: what another copy stored since the window opened is kept.
    switch (shell::StoreUserTable(m_table, out, &m_table)) {
    case shell::UserTableStore::Written: return true;
    // The remaining outcomes give false as well, and indice_Click then leaves the window open with
    // the entries in place.
    case shell::UserTableStore::Failed: TextFile::reportSaveFailure(Paths::dataFile(shell::UserTableFile)); return false;
    default: return false;
    }
}

void zefpasw::indice_Click(int index)
{
    if (index != 0) {
        unload();
        return;
    }
    // No result means that the text cannot be scrambled, which counts as a wrong password here.
    // The current password is checked first, so a new one that cannot be stored is not reported
    // until this test passes.
    const auto current = shell::ScramblePassword(Text1[0]->text());
    if (!current || *current != CurrentUserPassword) {
        msgBox(QStringLiteral("La password immessa non corrisponde con quella impostata precedentemente"), Buttons::Ok,
               Icon::Critical, QStringLiteral("Attenzione"));
        Text1[0]->setFocus();
        return;
    }
    const auto chosen = shell::ScramblePassword(Text1[1]->text());
    if (!chosen) {
        msgBox(QStringLiteral("La nuova password non può essere memorizzata: può contenere al massimo %1 caratteri, "
                              "e le lettere accentate e i simboli sono ammessi solo nelle prime posizioni.\n"
                              "Scegliere un'altra password.")
                   .arg(shell::LongestPassword),
               Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
        Text1[1]->setFocus();
        return;
    }
    if (SaveNewPassword(*chosen))
        unload();
}
