#pragma once
// The peer programs that tests run: pdftotext (poppler-utils) reads back the PDF files the program writes, and
// LibreOffice converts documents the way another word processor would. scripts/setup installs both; a test
// that needs one fails, never skips, when it is missing.
#include <QString>
#include <QStringList>

#include <optional>

namespace testing {

// The text pdftotext reads from the file with the given options ("-layout", "-bbox"); nothing when the
// program is missing or fails (a warning says which).
std::optional<QString> pdfText(const QString& pdf, const QStringList& options = {QStringLiteral("-layout")});

// Converts the files with LibreOffice, headless and with its own profile in `profileDir`, into `outdir`;
// false (with a warning saying why) when soffice is missing or the conversion failed.
bool sofficeConvert(const QString& profileDir, const QStringList& files, const QString& to, const QString& outdir,
                    const QStringList& extra = {});

}  // namespace testing
