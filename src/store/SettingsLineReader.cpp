/*
 * Walks through a file's lines by row and column, so that number() and line() can take turns on
 * the same row.
 */
#include "SettingsLineReader.h"

#include <QRegularExpression>

#include "platform/Numbers.h"

namespace store {

std::optional<QString> SettingsLineReader::line()
{
    if (!m_lines || m_row >= m_lines->size()) {
        m_failed = true;
        return std::nullopt;
    }
    const QString s = m_lines->at(m_row).mid(m_column);
    ++m_row;
    m_column = 0;
    return s;
}

std::optional<double> SettingsLineReader::number()
{
    if (!m_lines || m_row >= m_lines->size()) {
        m_failed = true;
        return std::nullopt;
    }
    const QString& row = m_lines->at(m_row);
    const qsizetype comma = row.indexOf(QLatin1Char(','), m_column);
    const QString fieldText = (comma < 0 ? row.mid(m_column) : row.mid(m_column, comma - m_column)).trimmed();
    // The position moves on before the text is checked, so a bad field is skipped and the next
    // read starts after it. "10," gives 10 and then an empty field, read as 0.
    if (comma < 0) {
        ++m_row;
        m_column = 0;
    } else {
        m_column = comma + 1;
    }
    static const QRegularExpression numeric(
        QStringLiteral("^([+-]?(\\d+\\.?\\d*|\\.\\d+)([eEdD][+-]?\\d+)?|&[hH][0-9a-fA-F]+|&[oO][0-7]+)$"));
    if (fieldText.isEmpty())
        return 0.0;
    if (!numeric.match(fieldText).hasMatch()) {
        m_failed = true;
        return std::nullopt;
    }
    return platform::Val(fieldText);
}

}  // namespace store
