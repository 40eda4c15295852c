/*
 * Builds the surroundings a test runs in and undoes them afterwards: a temporary data root,
 * scripted dialogs, a fixed clock and process-wide limits, plus helpers that click widgets and
 * make test data. Most of this state is global to the process, so constructors set it and
 * destructors put it back, and one TestDrive at a time can own it. The screen setup works through
 * the environment instead and has to run before the application object exists.
 */
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QAbstractButton>
#include <QTableView>
#include <QTemporaryFile>
#include <QTest>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Form.h"
#include "platform/Paths.h"
#include "platform/Printer.h"
#include "platform/Shell.h"
#include "platform/Program.h"
#include "platform/RecordChannels.h"
#include "platform/WindowRegistry.h"
#include "store/CurrentArchive.h"
#include "store/Globals.h"

namespace testing {

TestDrive::TestDrive()
{
    // Windows and channels left by an earlier test are closed before the root moves to the new
    // folder.
    resetProgramState();
    qputenv("BRIVOLA_ROOT", m_dir.path().toLocal8Bit());
    // No test reaches a server it has not started itself.
    qunsetenv("BRIVOLA_BULLETIN_URL");
    qunsetenv("BRIVOLA_BULLETIN_TIMEOUT");
    platform::Paths::install();
    platform::MessageScript::enable();
    platform::MessageScript::clear();
    platform::DialogScript::disable();
    platform::DialogScript::enable();
    platform::Shell::Script::disable();
    platform::Shell::Script::enable();
    platform::PrintRecording::install();
    platform::Printer::instance().EndDoc();
    platform::Printer::setPdfFolder(QString());
    platform::setPrinterOrientation(platform::Orientation::Portrait);
    platform::Clock::setFixed(QDateTime(QDate(2004, 3, 7), QTime(9, 30)));
    platform::Clock::setDayOffset(0);
    platform::Program::reset();
    // The handler keeps a pointer to this object, so the destructor has to replace it before the
    // object goes.
    platform::Program::setEndHandler([this](int code) { m_endCode = code; });
}

TestDrive::~TestDrive()
{
    // Runs while the temporary folder still exists: m_dir is destroyed after this body, so
    // channels are closed before their files are removed.
    resetProgramState();
    platform::Program::setEndHandler({});
    platform::Program::reset();
    platform::MessageScript::clear();
    qunsetenv("BRIVOLA_ROOT");
}

QString TestDrive::data(const QString& name) const { return platform::Paths::dataFile(name); }

QByteArray TestDrive::bytes(const QString& name) const
{
    // A file that can't be opened gives the same empty result as an empty file.
    QFile f(data(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void TestDrive::write(const QString& name, const QByteArray& bytes) const
{
    QFile f(data(name));
    // A failed check returns from this function only; the calling test is marked as failed but
    // runs on.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

bool TestDrive::ended() const { return platform::Program::ended(); }

WhenShown::WhenShown(const QString& window, std::function<void(QWidget*)> act)
    : m_window(window), m_act(std::move(act))
{
    m_poll.setInterval(5);
    QObject::connect(&m_poll, &QTimer::timeout, [this] {
        QWidget* w = platform::WindowRegistry::find(m_window);
        if (!w)
            return;
        // Stopped before acting, because the action may run an event loop of its own and the timer
        // would then fire it again.
        m_poll.stop();
        m_seen = true;
        m_act(w);
    });
    m_poll.start();
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    // By default SIGXFSZ ends the process; ignored, it lets the write fail with EFBIG. It is
    // therefore ignored before the limit drops, and restored after the limit is raised.
    m_handler = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_old);
    rlimit limited = m_old;
    // Only the soft limit changes, so the destructor can raise it again without privileges.
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_handler);
}

UnwrittenFifo::UnwrittenFifo(const QString& path) : m_path(QFile::encodeName(path))
{
    if (::mkfifo(m_path.constData(), 0600) != 0)
        qFatal("cannot make the FIFO %s", m_path.constData());
    // Started last, once the FIFO exists. Each round sleeps first, so a reader that opens and
    // leaves quickly usually goes unnoticed.
    m_watch = std::thread([this] {
        while (!m_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            // Opening the writing end without waiting succeeds only while a reader has the FIFO open: a reader
            // that only looks at it has let it go long before.
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            // Without a reader the open fails with ENXIO. With one, opening releases its blocked
            // open, and closing then gives it end of file.
            if (fd >= 0) {
                m_held = true;
                ::close(fd);
            }
        }
    });
}

UnwrittenFifo::~UnwrittenFifo()
{
    m_stop = true;
    // The thread has to be joined before its member is destroyed, which can take about one sleep
    // of 200 ms.
    m_watch.join();
    ::unlink(m_path.constData());
}

// A PNG file that says it holds 30000 x 30000 pixels of colour, more than a picture may take, and holds few.
QByteArray hugePicture()
{
    QByteArray ihdr("IHDR", 4);
    // Width, then height, high byte first: 30000 is 0x7530, written as 00 00 75 30.
    for (quint32 v : {30000u, 30000u})
        for (int i = 3; i >= 0; --i)
            ihdr.append(char((v >> (8 * i)) & 0xFF));
    ihdr.append(QByteArray("\x08\x02\x00\x00\x00", 5));  // 8 bits, RGB
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    auto chunk = [&png](const QByteArray& typeAndData) {
        // The length leaves out the four type bytes: IHDR holds 17 bytes here and records 13.
        const quint32 length = quint32(typeAndData.size() - 4);
        quint32 crc = 0xFFFFFFFFu;  // the PNG's CRC-32 of type and data
        for (const char c : typeAndData) {
            crc ^= quint8(c);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        crc ^= 0xFFFFFFFFu;
        for (int i = 3; i >= 0; --i)
            png.append(char((length >> (8 * i)) & 0xFF));
        png.append(typeAndData);
        for (int i = 3; i >= 0; --i)
            png.append(char((crc >> (8 * i)) & 0xFF));
    };
    chunk(ihdr);
    // qCompress puts a four-byte size before the zlib stream, which PNG doesn't have, so mid(4)
    // drops it. A full row would take 1 + 3 x 30000 = 90001 bytes; this gives 64.
    chunk(QByteArray("IDAT", 4) + qCompress(QByteArray(64, '\0')).mid(4));  // the start of the first row
    chunk(QByteArray("IEND", 4));
    return png;
}

void resetProgramState()
{
    platform::WindowRegistry::closeAll();
    // Windows released with deleteLater() would otherwise wait for the event loop; this destroys
    // them now, before the channels and the archive are reset.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform::RecordChannels::closeAll();
    store::CurrentArchive::instance().reset();
    store::DialogResult = 0;
    store::CallMode = 0;
    store::SilentFlag = 0;
}

void clickButton(QWidget* window, const QString& name)
{
    auto* b = window->findChild<QAbstractButton*>(name);
    QVERIFY2(b, qPrintable(name));
    QTest::mouseClick(b, Qt::LeftButton);
}

void clickCopi(QWidget* window, int index) { clickButton(window, platform::arrayName(QStringLiteral("copi"), index)); }

void clickRow(QTableView* grid, int row)
{
    const QModelIndex index = grid->model()->index(row, 1);
    // Scrolling comes first, since visualRect() depends on the scroll position. The click lands in
    // column 1, the second one.
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
}

void useOffscreenScreen(int width, int height)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.startsWith("offscreen"))
        return;
    // Static, so the file outlives this call and is still there when the application starts and
    // reads it.
    static QTemporaryFile config(QDir::tempPath() + QStringLiteral("/brivola-screen-XXXXXX.json"));
    if (!config.open())
        return;
    config.resize(0);
    config.write(QStringLiteral("{\"windowFrameMargins\": false, \"screens\": [{\"name\": \"Schermo\", \"x\": 0, "
                                "\"y\": 0, \"width\": %1, \"height\": %2, \"logicalDpi\": 96, "
                                "\"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                     .arg(width)
                     .arg(height)
                     .toUtf8());
    // The file stays open, so buffered text has to reach the disk before it is read by name.
    config.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
}

QByteArray field(const QByteArray& text, int width, char pad)
{
    // Longer text is cut, so the padding count can't go negative: "AB" at width 5 gets three pads,
    // "ABCDEF" becomes "ABCDE".
    QByteArray f = text.left(width);
    f.append(QByteArray(width - f.size(), pad));
    return f;
}

}  // namespace testing
