#pragma once
// Reads a line file the way the settings files were written: fields separated by commas or line ends for
// numbers, whole lines for text. A read past the end fails and leaves its target alone; a failure stays
// until it is cleared.
#include <QString>
#include <QStringList>

#include <optional>

namespace store {

class SettingsLineReader {
public:
    explicit SettingsLineReader(std::optional<QStringList> lines) : m_lines(std::move(lines)) {}

    bool failed() const { return m_failed; }
    void clearError() { m_failed = false; }

    // The rest of the current line.
    std::optional<QString> line();
    // A number ending at a comma or at the end of the line; an empty field reads as 0 and text that is not
    // a number is an error.
    std::optional<double> number();

private:
    std::optional<QStringList> m_lines;
    qsizetype m_row = 0;
    qsizetype m_column = 0;
    bool m_failed = false;
};

}  // namespace store
