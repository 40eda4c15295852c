#pragma once
// For the tests of the windows: a window opened through the registry and active, the bytes of a file of lines,
// and the answer given to the font dialog.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include "platform/Dialogs.h"
#include "platform/Messages.h"
#include "platform/WindowRegistry.h"

namespace testing {

// What a window showed while it loaded: kept for the test to look at, or forgotten.
enum class LoadMessages { Keep, Forget };

// Shows a window through the registry; nullptr when it is not of type W or does not become active.
template <typename W>
W* openActive(const QString& name, LoadMessages messages = LoadMessages::Keep)
{
    auto* w = qobject_cast<W*>(platform::WindowRegistry::show(name));
    if (w && !QTest::qWaitForWindowActive(w))
        return nullptr;
    if (messages == LoadMessages::Forget)
        platform::MessageScript::take();
    return w;
}

// The lines in Latin-1, each ended by CR LF.
inline QByteArray crlf(const QStringList& lines)
{
    QByteArray out;
    for (const QString& l : lines)
        out += l.toLatin1() + "\r\n";
    return out;
}

inline platform::FontChoice fontAnswer(const char* name, double size, bool bold, bool italic)
{
    platform::FontChoice f;
    f.name = QString::fromLatin1(name);
    f.size = size;
    f.bold = bold;
    f.italic = italic;
    return f;
}

}  // namespace testing
