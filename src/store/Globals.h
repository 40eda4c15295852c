#pragma once
// Shared globals of the program through which windows hand each other answers.
#include <QStringList>

namespace store {

// The answer of a modeless window its caller waits for: the waiting value while it waits, 0 when the user
// left without choosing, above 0 as the answer.
inline int DialogResult = 0;
// How the next window was opened.
inline int CallMode = 0;
// The value a caller hands to the next window.
inline QString CallValue;
// 1 while the print-form designer builds its default form without asking (after a failed load); 0 otherwise.
inline int SilentFlag = 0;
// Program parameters (element 14: the program's version text).
inline QStringList ProgramParameters = QStringList(21);

inline const QString VersionCaption = QStringLiteral("Ver. 13.1.1");
inline const QString VersionText = QStringLiteral("Brivola per Windows - Cartalume Ver. 13.1.1");

}  // namespace store
