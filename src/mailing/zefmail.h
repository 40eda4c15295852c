#pragma once
// "Invia lettere (mailing elettronico)": the current archive's cards in the selection grid with their e-mail
// addresses, each marked from its send flag; "Invia" sends every marked card the letter merged from the
// template chosen in `tabulato`, as an attachment, through the SMTP server or the system's mail program that
// the mail server settings name. Without those settings the window closes again while it loads.
#include "EmailMailing.h"
#include "selection/SelectionWindow.h"

class QCheckBox;
class QListWidget;
class QTcpSocket;
class QTextEdit;

class zefmail : public selection::SelectionWindow {
    Q_OBJECT
public:
    explicit zefmail(QWidget* parent = nullptr);

    void Form_Load() override;
    // Fills `tabulato` with the archive's letter templates and selects the first.
    void loadprospetto() override;
    // "Invia": the mailing, for the cards marked "SI" in the grid's order.
    void stampante_Click() override;
    // "Fine"; while a mailing runs the window stays and the mailing stops after the card it is sending.
    void indice_Click() override;

    // What the load read: the message's sender, server, subject and body, and the letters folder.
    const mailing::MailMessage& MailMessage() const { return m_message; }
    QString lettersFolder() const { return m_lettersFolder; }
    // The time limits of the sending (the SMTP waits and the mail program's run).
    void setLimits(const modSMTP::SmtpLimits& smtp, int mailProgramMs);
    bool sending() const { return m_sending; }

protected:
    // `caricaparametrimail`; without the mail server settings says so, and the window closes.
    bool loadOwnSettings() override;
    // Places `Check1` over the search boxes.
    void caricacampiAdditions(int rows) override;
    // While `Check1` is ticked, the cards whose send flag is not enabled are left out.
    selection::SelectionFilter currentFilter() const override;
    bool Form_QueryUnload() override;

private:
    QCheckBox* Check1 = nullptr;
    QListWidget* List2 = nullptr;  // hidden: every arrival from the server
    QTcpSocket* WS = nullptr;
    QTextEdit* testo = nullptr;    // hidden: the letters are merged into it; it keeps the last one
    mailing::MailMessage m_message;
    QString m_lettersFolder;
    mailing::MailingChannel m_channel;
    bool m_sending = false;
    bool m_closeRequested = false;
};
