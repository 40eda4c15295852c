// The daily bulletin: the choice of its line by kind and day, the news line of the start-up, and its
// download at start-up from an HTTP server the test runs on loopback.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "../store/StoreFixtures.h"
#include "platform/Paths.h"
#include "platform/WindowRegistry.h"
#include "shell/Bulletin.h"
#include "shell/ShellWindows.h"
#include "shell/kartix.h"
#include "store/StoreWindows.h"
#include "support/TestSupport.h"
#include "ShellFixtures.h"

namespace {

// The test drive's clock stands at 7 March 2004.
const QDate Today(2004, 3, 7);

// The stored bulletin lies in the program folder, so a test must have its TestDrive before it
// calls this.
QString bulletinPath() { return platform::Paths::programFile(QStringLiteral("brivola.bnn")); }

// The file is closed when the function returns, so the bytes are on disk before the program reads
// them.
void writeBulletin(const QByteArray& bytes)
{
    QFile f(bulletinPath());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// "(none)" stands for a missing file, the same word that the download rows expect when nothing was
// stored.
QByteArray storedBulletin()
{
    QFile f(bulletinPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

// An HTTP server on loopback that serves one answer to every request, or never answers; Short announces
// more bytes than it sends, then closes the connection.
class BulletinServer : public QObject {
public:
    enum class Mode { Serve, NotFound, Silent, Short };
    BulletinServer(Mode mode, QByteArray body) : m_mode(mode), m_body(std::move(body))
    {
        // Port 0 lets the system pick a free port, so a test does not depend on a fixed one;
        // address() reports the port chosen.
        QVERIFY(m_server.listen(QHostAddress::LocalHost, 0));
        // One signal may stand for several waiting connections, hence the loop until none is left.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
        });
    }
    // Without a closing slash; callers add one when they want to test that form.
    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    const QList<QByteArray>& requests() const { return m_requests; }
    QString statusWhileAsked() const { return m_status; }

private:
    // Collects the bytes of each connection until the blank line that ends the HTTP header,
    // because a request may arrive in several pieces. A GET request has no body, so it is complete
    // at that point. The server lives in the same thread as the program it serves, so it can
    // answer only while the program's wait for the download processes events.
    void read(QTcpSocket* s)
    {
        m_pending[s] += s->readAll();
        if (!m_pending[s].contains("\r\n\r\n"))
            return;
        m_requests << m_pending.take(s);
        // The label is read at the moment the request arrives, as it changes again when the start
        // goes on. There is no main window when a fetch is made without one.
        if (auto* main = platform::WindowRegistry::find(QStringLiteral("kartix")))
            m_status = main->findChild<QLabel*>(QStringLiteral("rete"))->text();
        switch (m_mode) {
        case Mode::Silent:
            return;  // the connection stays open, nothing comes
        case Mode::NotFound:
            // The announced length fits the page: 12 characters and the line feed make 13.
            s->write("HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 13\r\n"
                     "Connection: close\r\n\r\n<h1>404</h1>\n");
            break;
        case Mode::Serve:
        case Mode::Short:
            // In Short mode 40 bytes more are announced than are sent. For NewBulletin with its 62
            // bytes the header says 102, and the connection closes after 62.
            s->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                     QByteArray::number(m_body.size() + (m_mode == Mode::Short ? 40 : 0)) +
                     "\r\nConnection: close\r\n\r\n" + m_body);
            break;
        }
        // Qt sends the bytes still waiting to be written before it closes the connection, so the
        // answer is not cut off here.
        s->disconnectFromHost();
    }

    QTcpServer m_server;
    Mode m_mode;
    QByteArray m_body;
    // Incomplete requests by connection; an entry is taken out as soon as its header is complete.
    QHash<QTcpSocket*, QByteArray> m_pending;
    // Complete requests only, so its size is the number of times the program has asked.
    QList<QByteArray> m_requests;
    QString m_status;
};

// The download and the news line belong to the start, so the bulletin file and the environment
// variables must be in place before this call.
kartix* start() { return testing::startOnDirectory(); }

QLabel* rete(QWidget* w) { return w->findChild<QLabel*>(QStringLiteral("rete")); }

// A bulletin begins with its date as year, month and day. In the lines after it, column 1 is the
// kind, columns 3 to 12 the day, 14 and 15 the program code, and the text starts at column 17.
// Asterisks in place of the day stand for any day.
const QByteArray OldBulletin = "20040306\r\n3 **/**/**** SC Notizia di ieri\r\n";
// The byte E0 is the letter "à" in Latin-1. The news line must show it as that letter, which tests
// the decoding as well.
const QByteArray NewBulletin = "20040307\r\n3 06/03/2004 SC Ieri\r\n3 07/03/2004 SC Oggi: novit\xE0\r\n";

}  // namespace

// The tests go from the inside outwards: first the choice of a line from a given list, then the
// news line of a start with a stored bulletin, then a start that downloads from BulletinServer,
// and last the settings and a refused connection through direct calls. The server's address and
// the time limit reach the program through environment variables. These belong to the whole
// process, so a test that sets them removes them again.
class TestBulletin : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        store::registerWindows();
        shell::registerWindows();
    }

    void selection_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QChar>("kind");
        QTest::addColumn<QString>("found");  // "(none)" when no line matches
        const QString none = QStringLiteral("(none)");
        // Yesterday's line does not match, so the search goes on to the line for any day.
        QTest::newRow("yesterday, then any day")
            << QStringList{"20040307", "3 06/03/2004 SC Ieri", "3 **/**/**** SC Sempre"} << QChar('3') << "Sempre";
        QTest::newRow("another program skipped")
            << QStringList{"20040307", "3 07/03/2004 XY Altro", "3 07/03/2004 SC Nostro"} << QChar('3') << "Nostro";
        // The order in the file decides between two lines that both match.
        QTest::newRow("two for today: the first")
            << QStringList{"20040307", "3 07/03/2004 SC Prima", "3 07/03/2004 SC Seconda"} << QChar('3') << "Prima";
        QTest::newRow("greeting and news apart")
            << QStringList{"20040307", "2 07/03/2004 SC Saluto", "3 **/**/**** SC Notizia"} << QChar('3') << "Notizia";
        QTest::newRow("the greeting") << QStringList{"20040307", "3 07/03/2004 SC Notizia", "2 **/**/**** SC Saluto"}
                                      << QChar('2') << "Saluto";
        // The first line would match as a message, but the first place is reserved for the date
        // and is skipped.
        QTest::newRow("line 1 is the date, never a message")
            << QStringList{"3 **/**/**** SC Primo", "x"} << QChar('3') << none;
        QTest::newRow("tomorrow only") << QStringList{"20040307", "3 08/03/2004 SC Domani"} << QChar('3') << none;
        // The day is compared as ten characters with leading zeros. The two extra blanks keep the
        // program code in its columns, so the day is the only thing that differs.
        QTest::newRow("day written short") << QStringList{"20040307", "3 7/3/2004  SC Corta"} << QChar('3') << none;
        // A line of 15 characters holds kind, day and code in full and therefore matches with an
        // empty text. The search stops there, and "Dopo" is not reached.
        QTest::newRow("ends at column 15: empty text")
            << QStringList{"20040307", "3 **/**/**** SC", "3 **/**/**** SC Dopo"} << QChar('3') << "";
        QTest::newRow("ends at column 16: empty text") << QStringList{"20040307", "3 **/**/**** SC "} << QChar('3') << "";
        // One blank after the code is the separator; the second one and those inside and at the
        // end belong to the text.
        QTest::newRow("text kept as it is")
            << QStringList{"20040307", "3 **/**/**** SC  due  spazi "} << QChar('3') << " due  spazi ";
        // The last of these has 14 characters, so its program code is cut to "S" and it cannot
        // match.
        QTest::newRow("short and empty lines") << QStringList{"20040307", "", "3", "3 07/03", "3 07/03/2004 S"}
                                               << QChar('3') << none;
        QTest::newRow("only the date") << QStringList{"20040307"} << QChar('3') << none;
    }
    void selection()
    {
        QFETCH(QStringList, lines);
        QFETCH(QChar, kind);
        QFETCH(QString, found);
        const auto line = shell::selectBulletinLine(lines, kind, Today);
        // An empty text and no line at all are different results, so the missing value is turned
        // into a word of its own.
        QCOMPARE(line ? *line : QStringLiteral("(none)"), found);
    }

    void newsLineAtStart_data()
    {
        QTest::addColumn<QByteArray>("bulletin");
        QTest::addColumn<QString>("news");
        QTest::newRow("today's line") << NewBulletin << QStringLiteral("Oggi: novità");
        QTest::newRow("other days and programs only")
            << QByteArray("20040307\r\n3 06/03/2004 SC Ieri\r\n3 **/**/**** XY Altro\r\n2 **/**/**** SC Saluto\r\n")
            << QString();
        QTest::newRow("no bulletin") << QByteArray() << QString();
    }
    void newsLineAtStart()
    {
        QFETCH(QByteArray, bulletin);
        QFETCH(QString, news);
        testing::TestDrive drive;
        // The row without a bulletin creates no file.
        if (!bulletin.isEmpty())
            writeBulletin(bulletin);
        kartix* w = start();
        QCOMPARE(rete(w)->text(), news);
        QCOMPARE(rete(w)->palette().color(QPalette::WindowText), QColor(Qt::black));
    }

    // The download at start-up: what the server does, and the bulletin and news line the start ends with.
    void download_data()
    {
        QTest::addColumn<QByteArray>("before");  // the stored bulletin; empty: none
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QString>("news");
        using M = BulletinServer::Mode;
        QTest::newRow("stale bulletin replaced")
            << OldBulletin << int(M::Serve) << NewBulletin << true << NewBulletin << QStringLiteral("Oggi: novità");
        QTest::newRow("none yet") << QByteArray() << int(M::Serve) << NewBulletin << true << NewBulletin
                                  << QStringLiteral("Oggi: novità");
        // The stored date equals the day of the test drive's clock, 20040307, so no request may be
        // made and the stored text is shown.
        QTest::newRow("today's not fetched again")
            << QByteArray("20040307\r\n3 **/**/**** SC Gia' scaricata\r\n") << int(M::Serve) << NewBulletin << false
            << QByteArray("20040307\r\n3 **/**/**** SC Gia' scaricata\r\n") << QStringLiteral("Gia' scaricata");
        // 20041231 is later than 20040307, so the bulletin is not yet out of date. It has no
        // message line, and the news line stays empty.
        QTest::newRow("a future date waits for its day")
            << QByteArray("20041231\r\n") << int(M::Serve) << NewBulletin << false << QByteArray("20041231\r\n")
            << QString();
        // Taken as 0, the date lies before any day, and the bulletin is replaced.
        QTest::newRow("a first line that is no number counts as 0")
            << QByteArray("data\r\n") << int(M::Serve) << NewBulletin << true << NewBulletin
            << QStringLiteral("Oggi: novità");
        QTest::newRow("not found keeps the old one")
            << OldBulletin << int(M::NotFound) << QByteArray() << true << OldBulletin
            << QStringLiteral("Notizia di ieri");
        // The server answers with status 200 here, so it is the content that must be refused: the
        // first line is no date.
        QTest::newRow("a page instead of a bulletin")
            << OldBulletin << int(M::Serve) << QByteArray("<html><body>Manutenzione</body></html>\r\n") << true
            << OldBulletin << QStringLiteral("Notizia di ieri");
        // Eight digits are not enough: month 13 and day 45 make no date, and the old bulletin
        // stays.
        QTest::newRow("a first line that is no day") << OldBulletin << int(M::Serve)
                                                     << QByteArray("20041345\r\n3 **/**/**** SC Falsa\r\n") << true
                                                     << OldBulletin << QStringLiteral("Notizia di ieri");
        // The part that arrives is a complete bulletin by its content; only the announced length
        // shows that something is missing.
        QTest::newRow("a body that ends early")
            << OldBulletin << int(M::Short) << NewBulletin << true << OldBulletin << QStringLiteral("Notizia di ieri");
        QTest::newRow("an empty answer") << OldBulletin << int(M::Serve) << QByteArray() << true << OldBulletin
                                         << QStringLiteral("Notizia di ieri");
        // The start must go on when the time limit runs out, with the bulletin it already had.
        QTest::newRow("a server that never answers")
            << OldBulletin << int(M::Silent) << QByteArray() << true << OldBulletin << QStringLiteral("Notizia di ieri");
        QTest::newRow("none and a server that never answers")
            << QByteArray() << int(M::Silent) << QByteArray() << true << QByteArray("(none)") << QString();
    }
    void download()
    {
        QFETCH(QByteArray, before);
        QFETCH(int, mode);
        QFETCH(QByteArray, body);
        QFETCH(bool, asked);
        QFETCH(QByteArray, after);
        QFETCH(QString, news);
        testing::TestDrive drive;
        if (!before.isEmpty())
            writeBulletin(before);
        // The server listens before the start, since the request is made during it.
        BulletinServer server(BulletinServer::Mode(mode), body);
        // The closing slash must not be doubled: the request checked below asks for /zip/brvbnn.x.
        qputenv("BRIVOLA_BULLETIN_URL", server.address().toLatin1() + "/");
        // 300 milliseconds keep the rows with a silent server short; the default would be ten
        // seconds.
        qputenv("BRIVOLA_BULLETIN_TIMEOUT", "300");
        kartix* w = start();
        // Removed before the first check, because a failed QCOMPARE returns at once and would
        // leave the address set for the tests that follow.
        qunsetenv("BRIVOLA_BULLETIN_URL");
        qunsetenv("BRIVOLA_BULLETIN_TIMEOUT");

        // Exactly one request, also in the rows where the download fails: there is no second try.
        QCOMPARE(server.requests().size(), asked ? 1 : 0);
        if (asked) {
            const QByteArray request = server.requests().first();
            QVERIFY2(request.startsWith("GET /zip/brvbnn.x HTTP/1.1\r\n"), request.constData());
            QVERIFY(request.contains("Cache-Control: no-cache"));
            // During the request the label tells of the check for updates; after the start the
            // same label holds the news line.
            QCOMPARE(server.statusWhileAsked(), QStringLiteral("Controllo disponibilità aggiornamenti"));
        }
        QCOMPARE(storedBulletin(), after);
        QCOMPARE(rete(w)->text(), news);
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("nuser"))->text(), QStringLiteral(" 00 Utente non identificato"));
        // Nothing half-downloaded is left behind.
        const QStringList left = QDir(platform::Paths::programFolder()).entryList({QStringLiteral("brivola.bnn*")});
        // The pattern would also list a temporary file whose name begins with that of the
        // bulletin.
        QCOMPARE(left, after == "(none)" ? QStringList() : QStringList{QStringLiteral("brivola.bnn")});
    }

    void nothingIsFetchedWithoutAServer_data()
    {
        QTest::addColumn<QByteArray>("setting");
        // A null array marks the row that leaves the variable unset; the array made from "" is
        // empty but not null, so the variable is set to nothing.
        QTest::newRow("unset") << QByteArray();
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("no scheme") << QByteArray("127.0.0.1");
        QTest::newRow("another scheme") << QByteArray("ftp://127.0.0.1");
    }
    void nothingIsFetchedWithoutAServer()
    {
        QFETCH(QByteArray, setting);
        testing::TestDrive drive;
        writeBulletin(OldBulletin);
        if (!setting.isNull())
            qputenv("BRIVOLA_BULLETIN_URL", setting);
        // The four settings give the same empty address: a host without a scheme and a scheme
        // other than that of the web count as no server.
        QCOMPARE(shell::bulletinUrl(), QUrl());
        // NoServer is kept apart from Failed, which means that a server was set and the download
        // did not succeed.
        QCOMPARE(shell::fetchBulletin(), shell::BulletinDownload::NoServer);
        qunsetenv("BRIVOLA_BULLETIN_URL");
        QCOMPARE(storedBulletin(), OldBulletin);
    }

    void refusedConnectionKeepsTheBulletin()
    {
        testing::TestDrive drive;
        writeBulletin(OldBulletin);
        QString address;
        {
            // Listening for a moment yields a free port. When the block ends the server is
            // destroyed, and a connection to that port is refused.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
            address = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
        }
        qputenv("BRIVOLA_BULLETIN_URL", address.toLatin1());
        QCOMPARE(shell::fetchBulletin(), shell::BulletinDownload::Failed);
        qunsetenv("BRIVOLA_BULLETIN_URL");
        QCOMPARE(storedBulletin(), OldBulletin);
    }

    void timeLimitSetting()
    {
        qunsetenv("BRIVOLA_BULLETIN_TIMEOUT");
        // Without a setting the limit is ten seconds.
        QCOMPARE(shell::bulletinTimeout(), 10000);
        // Zero, negative values and texts that are no number fall back to the default, and a value
        // above one minute is cut to 60000.
        for (const auto& [value, ms] : {std::pair<QByteArray, int>{"250", 250},
                                        {"0", 10000},
                                        {"-5", 10000},
                                        {"dieci", 10000},
                                        {"999999", 60000}}) {
            qputenv("BRIVOLA_BULLETIN_TIMEOUT", value);
            QCOMPARE(shell::bulletinTimeout(), ms);
        }
        qunsetenv("BRIVOLA_BULLETIN_TIMEOUT");
    }
};

BRIVOLA_TEST_MAIN_ON_SCREEN(TestBulletin, 1024, 768)
#include "tst_bulletin.moc"
