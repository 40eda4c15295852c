/*
 * Reads and writes an archive's print layout and mail text as plain lines, and supplies the item
 * labels and the conversions between position lines and numbers. A layout file is one flat list of
 * lines that becomes a table indexed by entry and line, and goes back in the same order. Files
 * pass through platform::TextFile, which handles encoding, line ends and replacement. Apart from
 * constant tables nothing is kept between calls.
 */
#include "CardLayout.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

#include "platform/Numbers.h"
#include "platform/TextFile.h"
#include "store/ArchiveStore.h"
#include "store/Records.h"

namespace printforms {
namespace {

// The coordinates a three-character half can carry in a hand-made file, kept within reach of the sheet.
constexpr double MaxCoordinate = 999;

// The NaN test and the clamp come before the cast, because converting NaN or a number too large
// for int is undefined. The cut goes towards zero: 12.7 gives 12, -0.5 gives 0, 5000 gives 999.
int wholePart(double v)
{
    if (std::isnan(v))
        return 0;
    return int(std::trunc(std::clamp(v, -MaxCoordinate, MaxCoordinate)));
}

// Works on its own copy of the definition, so the caller's record keeps its bytes. Trimming only
// serves the test: a label with text comes back with its outer blanks.
QString fieldLabel(store::FieldDefinition f)
{
    f.Label.nulToBlank();
    const QString label = f.Label.text();
    return label.trimmed().isEmpty() ? UndefinedFieldLabel : label;
}

}  // namespace

void ItemLayoutTable::fill(const LayoutEntry& entry)
{
    // Element 0 stays as it was; the numbering starts at 1.
    for (int n = 1; n <= LayoutEntryCount; ++n)
        entries[size_t(n)] = entry;
}

bool ItemLayoutTable::plainPaper() const { return platform::Val(plainPaperFlag()) == 1; }

const LayoutEntry& UnplacedEntry()
{
    // Position "000000" reads as 0 and 0, so placed() is false.
    static const LayoutEntry e = {QStringLiteral("000000"), QStringLiteral("9"), QStringLiteral("Arial"),
                                  QStringLiteral("0"),      QStringLiteral("0"), QStringLiteral(" 0")};
    return e;
}

QString horizontalHalf(const QString& positionLine) { return positionLine.left(3); }
QString verticalHalf(const QString& positionLine) { return positionLine.right(3); }

// "012034" gives x 12 and y 34. In a line of fewer than six characters the halves overlap: "1234"
// is read as 123 and 234.
ItemPosition positionOf(const QString& positionLine)
{
    return {wholePart(platform::Val(horizontalHalf(positionLine))),
            wholePart(platform::Val(verticalHalf(positionLine)))};
}

QString numberText(double value)
{
    // platform::NumberText, but a fraction loses the 0 before its point, as the legacy conversion writes it.
    QString s = platform::NumberText(value).toUpper();
    // Only a 0 directly before the point goes: 0.5 becomes .5 and -0.5 becomes -.5, while 0 and
    // 10.5 stay.
    if (s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0.")))
        s.remove(1, 1);
    return s;
}

// 0.25 gives .25, which fits the three characters only because numberText drops the 0 first.
QString positionHalf(double value) { return (QStringLiteral("000") + numberText(value)).right(3); }

std::array<QString, PrintItemCount + 1> PrintItemLabels(const store::ArchiveDefinition& def,
                                                        const store::ArchiveDefinitionExt& ext)
{
    static const char* const heading[16] = {
        ": intestazione",       ": indirizzo sede legale",         ": città sede legale",
        ": indirizzo sede amministrativa", ": città sede amministrativa", ": telefono",
        ": fax",                ": indirizzo e-mail",              ": codice fiscale",
        ": partita iva",        ": CCIAA",                         ": tribunale ",
        ": note riga 1",        ": note riga 2",                   ": note riga 3",
        ": note riga 4"};
    // The item numbers are shared with CardItemTexts in CardPrint.cpp, which fills the same
    // ranges: 1 to 16, 17, 18 to 21, 22 to 36, 37 to 41 and 42. A change to one must be made in
    // the other.
    std::array<QString, PrintItemCount + 1> labels;
    for (int k = 1; k <= 16; ++k)
        labels[size_t(k)] = QStringLiteral("Utilizzatore") + QString::fromUtf8(heading[k - 1]);
    labels[17] = QStringLiteral("Schedario: descrizione");
    for (int k = 1; k <= 4; ++k)
        labels[size_t(17 + k)] = QStringLiteral("Schedario: note riga %1").arg(k);
    for (int k = 0; k < 15; ++k)
        labels[size_t(22 + k)] = fieldLabel(def.Field[k]);
    // Without the marker the extension's fields are not looked at, and items 37 to 41 get the
    // undefined label.
    const bool extValid = ext.Marker == store::ArchiveDefinitionExt::Initialised;
    for (int k = 0; k < 5; ++k)
        labels[size_t(37 + k)] = extValid ? fieldLabel(ext.Field[k]) : UndefinedFieldLabel;
    labels[42] = QStringLiteral("Indirizzo e.mail");
    return labels;
}

QString LayoutFileName(const QString& nnn) { return store::ArchiveFileName(nnn, QStringLiteral(".lay")); }
QString MailTextFileName(const QString& nnn) { return store::ArchiveFileName(nnn, QStringLiteral(".lxa")); }

std::optional<ItemLayoutTable> ReadCardPrintLayout(const QString& path)
{
    const auto lines = platform::TextFile::readLines(path);
    if (!lines || lines->size() < LayoutFileLines)
        return std::nullopt;
    ItemLayoutTable table;
    // Entry n starts at element (n - 1) * 6 of the list: the plain-paper flag, first line of entry
    // 99, is element 588.
    for (int n = 1; n <= LayoutEntryCount; ++n)
        for (int l = 0; l < LinesPerEntry; ++l)
            table[n][size_t(l)] = lines->at((n - 1) * LinesPerEntry + l);
    return table;
}

bool WriteCardPrintLayout(const QString& path, const ItemLayoutTable& table)
{
    QStringList lines;
    lines.reserve(LayoutFileLines);
    // Starts at 1, so the unused element 0 does not shift the file; 100 entries of six lines make
    // the 600 that the reader asks for.
    for (int n = 1; n <= LayoutEntryCount; ++n)
        for (const QString& l : table[n])
            lines << l;
    return platform::TextFile::writeLines(path, lines);
}

std::optional<MailText> ReadMailText(const QString& path)
{
    const auto lines = platform::TextFile::readLines(path);
    if (!lines || lines->isEmpty())
        return std::nullopt;
    // A file with the subject alone gives an empty body.
    return MailText{lines->first(), lines->mid(1).join(QStringLiteral("\r\n"))};
}

bool WriteMailText(const QString& path, const MailText& text)
{
    QString body = text.body;
    // CR LF goes first: if single CRs were replaced before it, each CR LF would turn into two line
    // breaks.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // An empty body still splits into one empty line, which reads back as an empty body.
    return platform::TextFile::writeLines(path, QStringList{text.subject} + body.split(QLatin1Char('\n')));
}

}  // namespace printforms
