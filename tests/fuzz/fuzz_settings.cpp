// The settings and line files of any bytes, the same bytes as every one of them at once: the user's heading
// "brvsch.int", the program parameters "brivola.eur", the listing style "brivola.tbl", the general settings
// "brivola.gnr", the toolbar "brivola.btt", the background "brivola.bgr", the users "brivola.pxd", the mail
// server settings "brivola.eml", the letter mail settings "brvsch.pdf" and the categories "brv001.cat".
// Each is read as the program reads it and put to use (a table printed with the style, the toolbar laid out,
// passwords checked); what the program writes back reads back the same. Whatever the bytes, nothing crashes
// or hangs and every value is brought into range.
#include <QByteArrayView>

#include "FuzzSupport.h"
#include "mailing/MailSettings.h"
#include "platform/Numbers.h"
#include "reports/ListingStyle.h"
#include "shell/BackgroundChoice.h"
#include "shell/ToolbarTable.h"
#include "shell/UserTable.h"
#include "store/ArchiveStore.h"
#include "store/CategoryList.h"
#include "store/PrintSettings.h"
#include "store/StoreFixtures.h"
#include "store/TablePrinting.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzing::start(argc, argv);
    testing::makeDirectory({1}, 1);
    return 0;
}

namespace {

void printTable()
{
    using namespace store;
    PrintLayoutEntry& page = PrintLayoutTable[0];
    if (page.MarginLeft < 0 || page.MarginRight > 1000 || page.MarginLeft >= page.MarginRight || page.MarginTop < 0 ||
        page.MarginBottom > 1000 || page.MarginTop >= page.MarginBottom)
        fuzzing::fail("the listing style's page lies outside the sheet");
    for (int s = 0; s <= 5; ++s)
        if (PrintLayoutTable[size_t(s)].FontSize < 0 || PrintLayoutTable[size_t(s)].FontSize > MaxFontSize)
            fuzzing::fail("a font size outside its range");
    StartOneRowTable(QStringLiteral("Elenco schedari"), {{QStringLiteral("Codice"), 5, 0},
                                                         {QStringLiteral("Descrizione"), 60, 0},
                                                         {QStringLiteral("Importo"), 20, 2}});
    for (int e = 1; e <= 3; ++e) {
        PrintLayoutTable[1].CellText = QStringLiteral("%1").arg(e, 3, 10, QLatin1Char('0'));
        PrintLayoutTable[2].CellText = QStringLiteral("Archivio di prova con un nome lungo");
        PrintLayoutTable[3].CellText = QStringLiteral("1.234,5");
        ReportRow = PRINT::stamparigatab(ReportRow);
    }
    PRINT::endTable();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const char* name : {"brvsch.int", "brivola.eur", "brivola.tbl", "brivola.gnr", "brivola.btt", "brivola.bgr",
                             "brivola.pxd", "brvsch.pdf", "brv001.cat"})
        fuzzing::writeFile(fuzzing::dataFile(QString::fromLatin1(name)), bytes);
    fuzzing::writeFile(fuzzing::programFile(mailing::MailServerSettingsFile), bytes);

    PRINT::caricaparametri();
    printTable();
    const reports::ListingStyle style = reports::LoadListingStyle();
    reports::ListingStyleLines(style);

    const shell::ToolbarTable toolbar = shell::readToolbarTable();
    for (const shell::ToolbarRow& row : toolbar)
        shell::toolbarCommand(row.key);
    shell::layOutToolbar(toolbar, 19200);

    const shell::BackgroundChoice background = shell::readBackgroundChoice();
    shell::colourValue(background.colourText);
    const double code = platform::Val(background.codeText);
    shell::backgroundKind(code);
    shell::backgroundPicturePath(code, background.path);

    shell::UserTable users;
    if (shell::ReadUserTable(users) == 0) {
        for (const shell::UserRow& row : users.row)
            shell::UnscramblePassword(row.Password);
        shell::FindUserByPassword(users, shell::DefaultAdministratorPassword);
        if (shell::StoreUserTable(users, users) != shell::UserTableStore::Written)
            fuzzing::fail("the users table cannot be saved");
        shell::UserTable again;
        if (shell::ReadUserTable(again) != 0)
            fuzzing::fail("the users table saved does not read");
        for (int u = 1; u <= shell::Users; ++u) {
            const shell::UserRow &a = users.row[size_t(u)], &b = again.row[size_t(u)];
            if (a.Name != b.Name || a.Password != b.Password || a.Level != b.Level || a.Reserved != b.Reserved ||
                a.Flags != b.Flags)
                fuzzing::fail("the users table saved reads back otherwise");
        }
    }

    if (const auto server = mailing::ReadMailServerSettings()) {
        const int port = mailing::PortNumber(server->port);
        if (port < 1 || port > 65535)
            fuzzing::fail("a port outside 1 to 65535");
    }
    const mailing::MailLetterFile letter = mailing::ReadMailLetterFile();
    if (letter.complete) {
        if (!mailing::WriteMailLetterFile(letter.folder, letter.subject, letter.body))
            fuzzing::fail("the letter mail settings cannot be saved");
        const mailing::MailLetterFile again = mailing::ReadMailLetterFile();
        if (again.folder != letter.folder || again.subject != letter.subject || again.body != letter.body)
            fuzzing::fail("the letter mail settings saved read back otherwise");
    }

    const QStringList categories = store::LoadCategoryList(QStringLiteral("001"));
    if (!store::SaveCategoryList(QStringLiteral("001"), categories))
        fuzzing::fail("the categories cannot be saved");
    fuzzing::forgetOutput();
    return 0;
}
