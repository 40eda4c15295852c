#pragma once
// The toolbar of the main window: the table "brivola.btt" of the data folder (30 rows of four lines: picture,
// hint, action key, a reserved line), the ten rows used when it cannot be read whole, which button each row
// gets and what its key does.
#include <QPixmap>
#include <QString>
#include <Qt>

#include <array>
#include <vector>

namespace shell {

inline const QString ToolbarTableFile = QStringLiteral("brivola.btt");

constexpr int ToolbarRows = 30;
constexpr int ToolbarElements = 16;    // bottoni1(0) to bottoni1(15)
constexpr int ToolbarFirstLeft = 120;  // twips
constexpr int ToolbarStep = 600;
constexpr int ToolbarTop = 180;
constexpr int ToolbarButtonSize = 480;

struct ToolbarRow {
    QString picture;  // "*" the built-in icon, empty no picture, else a picture file
    QString hint;
    QString key;      // the action key; a row whose key is blank has no button
    QString reserved;
};
using ToolbarTable = std::array<ToolbarRow, ToolbarRows>;

// Rows 1 to 10: "Informazioni" ... "Fine lavoro", each with the built-in icon.
ToolbarTable defaultToolbarTable();
// The table of the data folder; the default table when the file is missing or has fewer than 120 lines.
ToolbarTable readToolbarTable();

struct ToolbarButton {
    int element = 0;  // the index in bottoni1
    int row = 0;      // 0-based row of the table
    int left = 0;     // twips
};
// The buttons laid out from the bar's left end: the k-th row with an action key gets element k - 1 at
// 120 + 600 (k - 1), while the button ends before `limit` less 120 twips and elements are left; the first row
// that finds no room ends the bar.
std::vector<ToolbarButton> layOutToolbar(const ToolbarTable& table, int limit);

enum class ToolbarAction {
    Nothing,
    Information,   // "*info": the information box
    Guide,         // "*help1": the on-line guide
    UpdateNotes,   // "*help2": the notes on the latest update
    Backup,        // "*backup"
    Restore,       // "*restore"
    Calculator,    // "*calcolatrice"
    PrinterSetup,  // "*print"
    Internet,      // "*dispo" ... "*posta": an assistance function, numbered 1 to 7
    EndOfWork,     // "*fine"
};
struct ToolbarCommand {
    ToolbarAction action = ToolbarAction::Nothing;
    int internet = 0;
};
// The action of a key, matched exactly (upper and lower case distinct) after removing the blanks around it.
ToolbarCommand toolbarCommand(const QString& key);

// The keys of the actions that only the toolbar offers, whether or not the table gives them a button:
// F1 the guide, Maiusc+F1 the information box, Ctrl+F1 the notes on the latest update, F12 the calculator.
struct ToolbarShortcut {
    const char* key;      // the action key it runs, as in the table ("*help1")
    QKeyCombination keys;
    const char* caption;  // the keys as the hint shows them
};
const std::vector<ToolbarShortcut>& toolbarShortcuts();
// A key's hint followed by its keys in brackets, when its action has keys: "Guida in linea (F1)".
QString hintWithShortcut(const QString& hint, const QString& key);

// The built-in 32 x 32 icon of element e: ten of their own for elements 0 to 9, one shared by 10 to 15.
QPixmap toolbarIcon(int element);

}  // namespace shell
