#pragma once
// The main window's menu tree: every item in its order with its caption, its control name and the check
// that runs before its action.
#include <QString>

#include <vector>

namespace shell {

enum class Gate {
    None,            // no check
    CurrentArchive,  // refused while no archive is current
    UsersTable,      // users 0 and 1 only
    PasswordChange,  // users 2 to 99 only
};

enum class Action {
    ShowWindow,      // show `window` (with CallMode set to `callMode` when above 0)
    CreateArchive,
    DeleteArchive,
    VerifyArchiveList,
    PrinterSetup,
    Internet,        // assistance services: `index` of the control array x_zef
};

struct MenuItem {
    QString menu;     // control name of the menu it stands in
    QString name;     // control name of the item
    QString caption;
    Gate gate = Gate::None;
    Action action = Action::ShowWindow;
    QString window;
    int callMode = 0;
    int index = -1;
};

struct Menu {
    QString name;
    QString caption;
    QString parent;  // empty for a menu of the menu bar
};

const std::vector<Menu>& menus();
const std::vector<MenuItem>& menuItems();

// Returns whether an archive is current; when none is, says so ("Nessun archivio selezionato").
bool CheckCurrentArchive();

}  // namespace shell
