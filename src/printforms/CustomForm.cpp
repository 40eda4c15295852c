/*
 * Converts a form table to and from a text file holding one value per line. Reading checks the
 * path, loads the lines and passes the numeric ones through readNumber into the slots; writing
 * builds the full list of lines in memory and hands it over in one call. Both directions reach the
 * numeric fields through numberField, so its order is the file's order and must not change on one
 * side only.
 */
#include "CustomForm.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <optional>

#include "platform/Numbers.h"
#include "platform/TextFile.h"
#include "store/ArchiveStore.h"

namespace printforms {
namespace {

// A number line: blanks around it do not count, an empty line reads 0; anything else that is not a decimal
// number, or one outside the 32-bit range, cannot be read.
std::optional<std::int32_t> readNumber(const QString& line)
{
    static const QRegularExpression numeric(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString s = line.trimmed();
    if (s.isEmpty())
        return 0;
    // The whole line must match, because Val alone takes a number from the start of a text: "12
    // mm" is refused here instead of reading as 12.
    if (!numeric.match(s).hasMatch())
        return std::nullopt;
    const double v = platform::Val(s);
    // The bounds are those of the rounded result: 2147483647.5 would round to the even 2147483648
    // and overflow, while -2147483648.5 rounds to -2147483648 and still fits.
    if (!std::isfinite(v) || v < double(std::numeric_limits<std::int32_t>::min()) - 0.5 ||
        v >= double(std::numeric_limits<std::int32_t>::max()) + 0.5)
        return std::nullopt;
    return std::int32_t(platform::roundHalfEven(v));
}

// " 20 " for 20, "-5 " for -5.
QString numberLine(std::int32_t v)
{
    return (v < 0 ? QString::number(v) : QLatin1Char(' ') + QString::number(v)) + QLatin1Char(' ');
}

std::int32_t* numberField(LayoutElement& e, int f)
{
    // Index 0 is the third line of a slot, after the text and the font name; f must stay within 0
    // to 8.
    std::int32_t* fields[] = {&e.kind, &e.X1, &e.Y1, &e.X2, &e.Y2, &e.colour, &e.sizeOrFilled, &e.bold, &e.italic};
    return fields[f];
}

}  // namespace

void ElementTable::clear()
{
    count = 0;
    elements.fill(LayoutElement{});
}

QString FormFileName(const QString& nnn) { return store::ArchiveFileName(nnn, QStringLiteral(".lka")); }

FormFileStatus ReadCustomForm(const QString& path, ElementTable& table)
{
    const QFileInfo info(path);
    if (!info.exists())
        return FormFileStatus::Missing;
    const auto lines = platform::TextFile::readLines(path);
    if (!lines)
        return FormFileStatus::Unopenable;
    return ReadCustomFormLines(*lines, table);
}

FormFileStatus ReadCustomFormLines(const QStringList& lines, ElementTable& table)
{
    if (lines.isEmpty())
        return FormFileStatus::Malformed;
    const auto count = readNumber(lines.at(0));
    if (!count || *count < 0 || *count > ElementTable::MaxElements)
        return FormFileStatus::Malformed;
    table.count = *count;

    bool failed = false;
    qsizetype row = 1;
    for (int i = 1; i <= ElementTable::MaxElements; ++i) {
        LayoutElement& e = table.elements[size_t(i)];
        // The row advances even when a value fails, so one bad line cannot shift the fields after
        // it. Slot i starts at row 1 + 11 * (i - 1): slot 2 at row 12.
        for (int f = 0; f < LayoutElement::FieldCount; ++f, ++row) {
            if (row >= lines.size()) {
                failed = true;
                continue;
            }
            const QString& line = lines.at(row);
            if (f == 0) {
                e.text = line;
            } else if (f == 1) {
                e.fontName = line;
            } else if (const auto v = readNumber(line)) {
                *numberField(e, f - 2) = *v;
            } else {
                failed = true;
            }
        }
    }
    return failed ? FormFileStatus::Malformed : FormFileStatus::Ok;
}

QStringList CustomFormLines(const ElementTable& table)
{
    QStringList lines;
    lines.reserve(FormFileLines);
    lines << numberLine(table.count);
    for (int i = 1; i <= ElementTable::MaxElements; ++i) {
        // A copy, because numberField hands out pointers to non-const fields.
        LayoutElement e = table.elements[size_t(i)];
        lines << e.text << e.fontName;
        for (int f = 0; f < LayoutElement::FieldCount - 2; ++f)
            lines << numberLine(*numberField(e, f));
    }
    return lines;
}

bool WriteCustomForm(const QString& path, const ElementTable& table)
{
    return platform::TextFile::writeLines(path, CustomFormLines(table));
}

}  // namespace printforms
