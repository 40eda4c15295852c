#pragma once
// The two help documents of the data folder, written by the program itself as PDF files at the first start:
// "brivola1.pdf", the user guide, and "brv_agg1.pdf", what is new in this version.
#include <QString>

namespace shell {

inline const QString GuideDocument = QStringLiteral("brivola1.pdf");
inline const QString UpdateNotesDocument = QStringLiteral("brv_agg1.pdf");

// The text of the guide (1) or of the notes on this version (2), as HTML.
QString helpDocumentText(int tipo);
// Writes the document as a PDF file; false when it could not be written (nothing is left half-written).
bool writeHelpDocument(int tipo, const QString& path);
// Writes the documents the data folder lacks (one already there stays as it is); true when both exist.
bool installHelpDocuments();

}  // namespace shell
