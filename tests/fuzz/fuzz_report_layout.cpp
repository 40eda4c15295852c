// A report layout file "brv001p.001" of any bytes: read, loaded into the editor's grid and printed for three cards
// of archive 001 on the recording printer and into a PDF file. Whatever the bytes, nothing crashes or hangs, and no
// column of the grid is narrower than nothing or wider than the grid.
#include <QCoreApplication>
#include <QLineEdit>
#include <QStringList>

#include "FuzzSupport.h"
#include "reports/ColumnGrid.h"
#include "reports/ListReport.h"
#include "reports/ReportLayout.h"
#include "platform/Form.h"
#include "platform/WindowRegistry.h"
#include "reports/zefelen.h"
#include "store/ArchiveStore.h"
#include "store/PrintSettings.h"
#include "support/CardAppend.h"

namespace {

const QString Nnn = QStringLiteral("001");

void appendCard(const QString& name, const QString& amount, int category)
{
    store::CardRecord r = store::CardRecord::blank();
    r.Field[0].set(name);
    r.Field[1].set(amount);
    r.Field[2].set(QStringLiteral("-1.234.567,891"));
    r.Category = std::int16_t(category);
    store::CardExtraRecord e = store::CardExtraRecord::blank(store::CardExtraRecord::Written);
    e.Email.set(QStringLiteral("posta@esempio.it"));
    testing::AppendCard(r, e);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzing::startOnArchive(argc, argv, &reports::registerWindows);
    PRINT::caricaparametri();
    appendCard(QStringLiteral("Rossi"), QStringLiteral("1.500,25"), 1);
    appendCard(QStringLiteral("Bianchi"), QStringLiteral("99999999999999999999"), 98);
    appendCard(QStringLiteral("Verdi"), QStringLiteral("abc"), -5);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzing::writeFile(reports::ReportLayoutPath(Nnn, 1),
                       QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    reports::ReportLayout edited = reports::LoadReportLayout(Nnn, QStringLiteral("001"));
    reports::ReportSpacingPosition(edited.Header[reports::LineSpacing]);
    reports::CloseUpColumns(edited);
    for (const bool twoRows : {false, true}) {
        const reports::ColumnGridView grid = reports::BuildColumnGrid(edited, twoRows);
        for (const int w : grid.widths)
            if (w < 0 || w > reports::GridWidth)
                fuzzing::fail("a grid column narrower than nothing or wider than the grid");
        std::vector<int> widths = grid.widths;
        reports::ReportLayout checked = edited;
        reports::checkcol(checked, widths);
    }

    if (const auto layout = reports::ReadReportLayout(Nnn, 1); layout && reports::UsedReportColumns(*layout) > 0) {
        QStringList categories(99);
        categories[0] = QStringLiteral("Clienti");
        reports::PrintReport(*layout, {1, 2, 3, 2}, categories);
        // Once more into a PDF file, with the real fonts.
        fuzzing::printToPdf(true);
        reports::PrintReport(*layout, {1, 2}, categories);
        fuzzing::printToPdf(false);
    }

    // The layout editor, opened from the card list window on layout 1.
    platform::Form* list = platform::WindowRegistry::show(QStringLiteral("zefelen"));
    auto* attesa = list ? list->findChild<QLineEdit*>(QStringLiteral("attesa")) : nullptr;
    if (!attesa)
        fuzzing::fail("the card list window does not open");
    attesa->setText(QStringLiteral("001"));
    if (!platform::WindowRegistry::show(QStringLiteral("zefxele")))
        fuzzing::fail("the layout editor does not open");
    QCoreApplication::processEvents();
    platform::WindowRegistry::closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fuzzing::forgetOutput();
    return 0;
}
