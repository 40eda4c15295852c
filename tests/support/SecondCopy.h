#pragma once
// A second copy of the program on the same data folder, as the two-copy tests see it: the test program
// started again with "--copy-b", which runs the commands it reads on its standard input, one a line, and
// answers each with a line.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <algorithm>

namespace testing {

class SecondCopy {
public:
    SecondCopy() : SecondCopy(QProcessEnvironment::systemEnvironment()) {}
    // With an environment of its own (WithoutLocks.h: a file system that refuses locks).
    explicit SecondCopy(const QProcessEnvironment& environment)
    {
        m_process.setProgram(QCoreApplication::applicationFilePath());
        m_process.setArguments({QStringLiteral("--copy-b")});
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
    }
    ~SecondCopy()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }
    SecondCopy(const SecondCopy&) = delete;
    SecondCopy& operator=(const SecondCopy&) = delete;

    bool started() { return m_process.waitForStarted(10000); }

    void send(const QString& command) { m_process.write(command.toUtf8() + '\n'); }
    // Its answer to the last command sent: "ok ..." or "fail ...".
    QString answer(int ms = 60000)
    {
        QDeadlineTimer deadline(ms);
        while (!m_process.canReadLine() && !deadline.hasExpired())
            m_process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    QString run(const QString& command)
    {
        send(command);
        return answer();
    }

private:
    QProcess m_process;
};

}  // namespace testing
