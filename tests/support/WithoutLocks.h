#pragma once
// The environment of a second copy of the program on a file system that refuses locks (tests/support/nolocks):
// fcntl's lock commands and flock fail with `code` ("ENOLCK", "EINVAL" ...); with `noExclusiveIn`, no file can
// be made exclusively (O_EXCL) in that folder or below either, as in a folder where no lock file can be made.
#include <QProcessEnvironment>
#include <QString>

namespace testing {

inline QProcessEnvironment withoutLocks(const QString& code, const QString& noExclusiveIn = QString())
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(BRIVOLA_NOLOCKS_PRELOAD));
    env.insert(QStringLiteral("BRIVOLA_TEST_LOCKS_ERRNO"), code);
    if (noExclusiveIn.isEmpty())
        env.remove(QStringLiteral("BRIVOLA_TEST_NO_EXCL"));
    else
        env.insert(QStringLiteral("BRIVOLA_TEST_NO_EXCL"), noExclusiveIn);
    return env;
}

}  // namespace testing
