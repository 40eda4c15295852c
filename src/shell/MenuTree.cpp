/*
 * Keeps the main window's menus and menu items as two constant tables, and holds the test for a
 * current archive. Items find their menu by control name alone: an item's first field equals the
 * name of a menu, and a submenu points to its parent in the same way. Each table is built at the
 * first call and handed out by reference, so callers share the same rows. Gate and action are
 * plain data in a row; carrying them out is left to the caller.
 */
#include "MenuTree.h"

#include "platform/Messages.h"
#include "store/CurrentArchive.h"

namespace shell {

// The parent t_cas stands before t_mova, which hangs under it, so a caller that goes through the
// rows in order has met the parent before its child.
const std::vector<Menu>& menus()
{
    // Being local to the function, the table is built when first asked for, so it does not depend
    // on the order in which the globals of other source files are set up.
    static const std::vector<Menu> m = {
        {QStringLiteral("t_cnd"), QStringLiteral("Schede"), {}},
        {QStringLiteral("t_bil"), QStringLiteral("Stampe"), {}},
        {QStringLiteral("t_cas"), QStringLiteral("Schedario"), {}},
        {QStringLiteral("t_mova"), QStringLiteral("Aggiorna schedario"), QStringLiteral("t_cas")},
        {QStringLiteral("t_uti"), QStringLiteral("Utilità"), {}},
        {QStringLiteral("t_inx"), QStringLiteral("Internet"), {}},
    };
    return m;
}

// The rows of one menu need not be adjacent: t_cre belongs to t_cas and comes before the t_mova
// block, while t_dup and t_eli, of the same menu, come after it. A caller has to select by menu
// name and not by position.
const std::vector<MenuItem>& menuItems()
{
    using G = Gate;
    using A = Action;
    // The defaults suit a plain window row, with index -1 for an item outside the x_zef array.
    // Arguments go by position, so a row that needs the index must also give the window and call
    // mode, as the x_zef rows do with "" and 0.
    auto item = [](const char* menu, const char* name, const char* caption, G gate, A action,
                   const char* window = "", int callMode = 0, int index = -1) {
        return MenuItem{QString::fromUtf8(menu), QString::fromUtf8(name),  QString::fromUtf8(caption), gate,
                        action,                  QString::fromUtf8(window), callMode,                   index};
    };
    // The index is the number in the control name, not a running count: the x_zef rows go 0, 1, 3,
    // 4, 6, 7.
    static const std::vector<MenuItem> items = {
        item("t_cnd", "t_ana", "Aggiornamento archivio", G::CurrentArchive, A::ShowWindow, "zefnom"),
        item("t_cnd", "t_imp", "Importazione schede", G::CurrentArchive, A::ShowWindow, "zefimp"),
        item("t_cnd", "t_exp", "Esportazione schede", G::CurrentArchive, A::ShowWindow, "zefexp"),
        item("t_bil", "t_st1", "Stampa elenco schede", G::CurrentArchive, A::ShowWindow, "zefelen"),
        item("t_bil", "t_st2", "Stampa lettere (mailing cartaceo)", G::CurrentArchive, A::ShowWindow, "zeflet"),
        item("t_bil", "t_st3", "Invia lettere (mailing elettronico)", G::CurrentArchive, A::ShowWindow, "zefmail"),
        item("t_bil", "t_st4", "Stampa etichette", G::CurrentArchive, A::ShowWindow, "zefelee"),
        item("t_bil", "t_st5", "Etichette utilizzatore", G::None, A::ShowWindow, "zefelea"),
        item("t_cas", "t_cre", "Crea nuovo schedario", G::None, A::CreateArchive, "zefcrea"),
        item("t_mova", "t_mod(1)", "Modifica intestazione schedario", G::CurrentArchive, A::ShowWindow, "zefmodi"),
        item("t_mova", "t_sch(0)", "Definizione campi scheda", G::CurrentArchive, A::ShowWindow, "zefsch"),
        item("t_mova", "t_cat", "Definizione categorie schede", G::CurrentArchive, A::ShowWindow, "zefdef"),
        item("t_mova", "t_for", "Definizione forma di stampa schede", G::CurrentArchive, A::ShowWindow, "zeflay", 1),
        item("t_mova", "t_eti", "Definizione forma di stampa etichette", G::CurrentArchive, A::ShowWindow, "zefteti",
             1),
        item("t_mova", "t_ind", "Variazione indici schede", G::CurrentArchive, A::ShowWindow, "zefaind"),
        item("t_cas", "t_dup", "Duplicazione schedario", G::CurrentArchive, A::ShowWindow, "zefdupl"),
        item("t_cas", "t_eli", "Eliminazione schedario", G::None, A::DeleteArchive),
        item("t_uti", "x_age", "Agenda", G::None, A::ShowWindow, "zefage"),
        item("t_uti", "x_ver", "Verifica lista archivi", G::None, A::VerifyArchiveList),
        item("t_uti", "t_bak", "Copie di backup", G::CurrentArchive, A::ShowWindow, "zefabak"),
        item("t_uti", "t_rip", "Ripristino copie di backup", G::CurrentArchive, A::ShowWindow, "zefarip"),
        item("t_uti", "t_int", "Imposta intestazione utilizzatore", G::None, A::ShowWindow, "zefint"),
        item("t_uti", "t_tbl", "Imposta margini tabulati", G::None, A::ShowWindow, "zefttab"),
        item("t_uti", "t_sta", "Imposta stampante", G::None, A::PrinterSetup),
        item("t_uti", "t_bgr", "Imposta sfondo", G::CurrentArchive, A::ShowWindow, "zefbgr"),
        item("t_uti", "t_ute", "Imposta tabella utenti", G::UsersTable, A::ShowWindow, "zeftpwd"),
        item("t_uti", "t_pass", "Imposta password di accesso", G::PasswordChange, A::ShowWindow, "zefpasw"),
        item("t_uti", "x_mai", "Imposta parametri invio mail", G::CurrentArchive, A::ShowWindow, "zefpdf"),
        item("t_inx", "x_zef(0)", "Verifica disponibilità aggiornamenti", G::None, A::Internet, "", 0, 0),
        item("t_inx", "x_zef(1)", "Scarica aggiornamenti disponibili", G::None, A::Internet, "", 0, 1),
        item("t_inx", "x_zef(3)", "Invia un messaggio al centro di assistenza di ZEF", G::None, A::Internet, "", 0, 3),
        item("t_inx", "x_zef(4)",
             "Invia copia degli archivi per il controllo al centro di assistenza di ZEF", G::None, A::Internet, "",
             0, 4),
        item("t_inx", "x_zef(6)", "Sito Internet Zefran Data Studio", G::None, A::Internet, "", 0, 6),
        item("t_inx", "x_zef(7)", "Parametri di posta elettronica", G::None, A::Internet, "", 0, 7),
    };
    return items;
}

bool CheckCurrentArchive()
{
    // Archive number 0 stands for no current archive.
    if (store::CurrentArchive::instance().numberValue() != 0)
        return true;
    // The user is told here, so a caller that gets false can simply stop without a message of its
    // own.
    platform::msgBox(QStringLiteral("Nessun archivio selezionato"), platform::Buttons::Ok, platform::Icon::Critical,
                     QStringLiteral("Attenzione"));
    return false;
}

}  // namespace shell
