#pragma once
// The publisher's assistance program, outside this program: "brvxass" in the program folder, started with
// one command code per function of the Internet menu; the file "brvxass.lgg" in which it finds the current
// archive's file pattern; its pending new copy "brvxass.ex_", installed at start-up.
#include <QString>

namespace shell {

inline const QString AssistanceProgram = QStringLiteral("brvxass");
inline const QString AssistancePending = QStringLiteral("brvxass.ex_");
inline const QString ArchiveFileMaskFile = QStringLiteral("brvxass.lgg");

// The command code of the Internet function `index` (0 to 7): "SCH005" ... ; empty for 6 (the publisher's
// site, which is no command) and for any other index.
QString assistanceCommand(int index);

enum class UpdateOutcome { NothingPending, Installed, Failed };
// Installs a pending copy of the assistance program: it is copied beside the installed one and renamed over
// it, executable, and the pending file is deleted. A copy that fails leaves the installed program and the
// pending file as they were (the next start tries again). Reports nothing.
UpdateOutcome ApplyAssistantUpdate();

// Writes the current archive's file pattern for the assistance program: "brv" + the archive number + "*.*".
bool writeArchiveFileMask(const QString& archiveNumber);

// The first desktop calculator found on the system; empty when there is none.
QString desktopCalculator();

}  // namespace shell
