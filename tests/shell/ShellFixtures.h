#pragma once
// The login every start of the main window goes through, answered from inside the start-up's wait.
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <map>

#include "platform/Cp1252.h"
#include "platform/Paths.h"
#include "platform/RecordChannels.h"
#include "platform/WindowRegistry.h"
#include "shell/UserTable.h"
#include "shell/kartix.h"
#include "store/StoreFixtures.h"
#include "support/TestSupport.h"

namespace testing {

// Answers the login once it shows: "Continua" without a users table, the password typed and "Continua"
// with one.
class LoginAnswer {
public:
    explicit LoginAnswer(const QString& password = QString())
        : m_shown(QStringLiteral("zefchkp"), [password](QWidget* w) {
              auto* entry = w->findChild<QLineEdit*>(QStringLiteral("Text1"));
              if (entry && entry->isVisible()) {
                  QTest::keyClicks(entry, password);
                  clickButton(w, QStringLiteral("b_fine"));
              } else {
                  clickButton(w, QStringLiteral("b_fine2"));
              }
          })
    {
    }
    bool seen() const { return m_shown.seen(); }

private:
    WhenShown m_shown;
};

// Starts the program's main window, its login answered.
inline kartix* startMainWindow(const QString& password = QString())
{
    LoginAnswer login(password);
    return qobject_cast<kartix*>(platform::WindowRegistry::show(QStringLiteral("kartix")));
}

// Starts the main window, its login answered, on a fresh directory of `slotCount` slots with the archives
// `inUse` and no record file left open before.
inline kartix* startOnDirectory(const QList<int>& inUse = {1}, int slotCount = 2)
{
    makeDirectory(inUse, slotCount);
    platform::RecordChannels::closeAll();
    return startMainWindow();
}

// A users table of 495 lines: the named users with their passwords scrambled, every other user empty with
// no password.
inline QByteArray usersFile(const std::map<int, std::pair<QString, QString>>& users)
{
    QByteArray bytes;
    for (int u = 1; u <= shell::Users; ++u) {
        const auto it = users.find(u);
        const QString name = it == users.end() ? QString() : it->second.first;
        const QString password = it == users.end() ? QString() : it->second.second;
        bytes += cp1252::encode(name) + "\r\n" + cp1252::encode(shell::ScramblePassword(password).value()) + "\r\n" +
                 (u == 1 ? "9" : "") + "\r\n\r\n" + (u == 1 ? QByteArray(500, '0') : QByteArray()) + "\r\n";
    }
    return bytes;
}

// A stand-in for the assistance program in the program folder: it adds its arguments, one a line, to
// "brvxass.args" beside it and keeps running while "brvxass.run" exists there.
inline void installAssistanceStandIn()
{
    const QString path = platform::Paths::programFile(QStringLiteral("brvxass"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("#!/bin/sh\n"
            "dir='" + QFile::encodeName(platform::Paths::programFolder()) + "'\n"
            "printf '%s\\n' \"$@\" >> \"$dir/brvxass.args\"\n"
            "while [ -e \"$dir/brvxass.run\" ]; do /bin/sleep 0.02; done\n");
    f.close();
    QVERIFY(f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
}

// What the stand-in was started with so far.
inline QByteArray assistanceArguments()
{
    QFile f(platform::Paths::programFile(QStringLiteral("brvxass.args")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace testing
