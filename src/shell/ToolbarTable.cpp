/*
 * Takes the toolbar from its text file to placed buttons and turns action keys into commands.
 * readToolbarTable supplies the rows, layOutToolbar gives places to those with a key, and
 * toolbarCommand says what a key stands for. The shortcuts name the same action keys, so hints and
 * shortcuts are matched through toolbarCommand too.
 */
#include "ToolbarTable.h"

#include "platform/Paths.h"
#include "platform/Strings.h"
#include "platform/TextFile.h"

namespace shell {

ToolbarTable defaultToolbarTable()
{
    static const char* const rows[10][2] = {
        {"Informazioni", "*info"},
        {"Guida in linea", "*help1"},
        {"Dettaglio ultimi aggiornamento", "*help2"},
        {"Copie di backup", "*backup"},
        {"Ripristino copie di backup", "*restore"},
        {"Calcolatrice", "*calcolatrice"},
        {"Imposta stampante", "*print"},
        {"Scarica aggiornamenti disponibili", "*internet"},
        {"Invia messaggio al centro assistenza ZEF", "*mail"},
        {"Fine lavoro", "*fine"},
    };
    ToolbarTable table;
    // Rows 10 to 29 stay empty, and their blank keys keep them out of the layout.
    for (int i = 0; i < 10; ++i)
        table[i] = {QStringLiteral("*"), QString::fromUtf8(rows[i][0]), QString::fromUtf8(rows[i][1]), QString()};
    return table;
}

ToolbarTable readToolbarTable()
{
    const auto lines = platform::TextFile::readLines(platform::Paths::dataFile(ToolbarTableFile));
    // The last index read below is 4 * 29 + 3 = 119, so a shorter file is refused whole instead of
    // being filled up with default rows.
    if (!lines || lines->size() < ToolbarRows * 4)
        return defaultToolbarTable();
    ToolbarTable table;
    for (int r = 0; r < ToolbarRows; ++r)
        table[r] = {lines->at(4 * r), lines->at(4 * r + 1), lines->at(4 * r + 2), lines->at(4 * r + 3)};
    return table;
}

std::vector<ToolbarButton> layOutToolbar(const ToolbarTable& table, int limit)
{
    std::vector<ToolbarButton> buttons;
    int x = ToolbarFirstLeft;
    for (int r = 0; r < ToolbarRows; ++r) {
        // A blank row takes no space: with keys in rows 0 and 2 only, the buttons are elements 0
        // and 1 at 120 and 720, and the second remembers row 2.
        if (platform::trimBlanks(table[r].key).isEmpty())
            continue;
        // With a limit of 1320 the button at 120 fits, since 720 is below it, but the next at 720
        // would reach 1320 and ends the bar.
        if (x + ToolbarStep >= limit || int(buttons.size()) >= ToolbarElements)
            break;
        buttons.push_back({int(buttons.size()), r, x});
        x += ToolbarStep;
    }
    return buttons;
}

ToolbarCommand toolbarCommand(const QString& key)
{
    using A = ToolbarAction;
    static const struct {
        const char* key;
        A action;
        int internet;
    } keys[] = {
        {"*info", A::Information, 0},   {"*help1", A::Guide, 0},        {"*help2", A::UpdateNotes, 0},
        {"*backup", A::Backup, 0},      {"*restore", A::Restore, 0},    {"*calcolatrice", A::Calculator, 0},
        {"*print", A::PrinterSetup, 0}, {"*agg", A::Nothing, 0},        {"*dispo", A::Internet, 1},
        {"*internet", A::Internet, 2},  {"*richagg", A::Internet, 3},   {"*mail", A::Internet, 4},
        {"*mailarc", A::Internet, 5},   {"*sito", A::Internet, 6},      {"*posta", A::Internet, 7},
        {"*fine", A::EndOfWork, 0},
    };
    const QString k = platform::trimBlanks(key);
    for (const auto& entry : keys)
        if (k == QLatin1String(entry.key))
            return {entry.action, entry.internet};
    // An unknown key gives Nothing and 0, the same result as "*agg".
    return {};
}

const std::vector<ToolbarShortcut>& toolbarShortcuts()
{
    static const std::vector<ToolbarShortcut> keys = {
        {"*help1", QKeyCombination(Qt::Key_F1), "F1"},
        {"*info", QKeyCombination(Qt::ShiftModifier, Qt::Key_F1), "Maiusc+F1"},
        {"*help2", QKeyCombination(Qt::ControlModifier, Qt::Key_F1), "Ctrl+F1"},
        {"*calcolatrice", QKeyCombination(Qt::Key_F12), "F12"},
    };
    return keys;
}

QString hintWithShortcut(const QString& hint, const QString& key)
{
    const ToolbarAction action = toolbarCommand(key).action;
    // Actions are compared, not key texts, so blanks around the key do not matter. The test for
    // Nothing keeps an unknown key from matching a shortcut whose own key is unknown.
    for (const ToolbarShortcut& s : toolbarShortcuts())
        if (toolbarCommand(QLatin1String(s.key)).action == action && action != ToolbarAction::Nothing)
            return platform::trimBlanks(hint) + QStringLiteral(" (") + QLatin1String(s.caption) + QLatin1Char(')');
    return hint;
}

}  // namespace shell
