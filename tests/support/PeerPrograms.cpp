#include "PeerPrograms.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace testing {
namespace {

QString peer(const QString& name, const char* package)
{
    const QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        qWarning("%s is missing: scripts/setup installs %s", qPrintable(name), package);
    return path;
}

// Runs the program to its end; false when it could not start, did not finish in time or failed.
bool run(QProcess& p, const QString& program, const QStringList& args, int msecs)
{
    p.start(program, args);
    if (!p.waitForFinished(msecs)) {
        p.kill();
        p.waitForFinished();
        qWarning("%s did not finish", qPrintable(program));
        return false;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), p.readAllStandardError().constData());
        return false;
    }
    return true;
}

}  // namespace

std::optional<QString> pdfText(const QString& pdf, const QStringList& options)
{
    const QString pdftotext = peer(QStringLiteral("pdftotext"), "poppler-utils");
    if (pdftotext.isEmpty())
        return std::nullopt;
    QProcess p;
    if (!run(p, pdftotext, options + QStringList{pdf, QStringLiteral("-")}, 60000))
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool sofficeConvert(const QString& profileDir, const QStringList& files, const QString& to, const QString& outdir,
                    const QStringList& extra)
{
    const QString soffice = peer(QStringLiteral("soffice"), "libreoffice-writer-nogui and libreoffice-calc-nogui");
    if (soffice.isEmpty())
        return false;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Its own profile: nothing of the user's is read or written.
    QStringList args{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profileDir).toString(),
                     QStringLiteral("--headless")};
    args << extra << QStringLiteral("--convert-to") << to << QStringLiteral("--outdir") << outdir << files;
    return run(p, soffice, args, 300000);
}

std::optional<QByteArray> python3(const QString& script, const QStringList& args)
{
    const QString python = peer(QStringLiteral("python3"), "python3");
    if (python.isEmpty())
        return std::nullopt;
    QProcess p;
    if (!run(p, python, QStringList{QStringLiteral("-c"), script} + args, 60000))
        return std::nullopt;
    return p.readAllStandardOutput();
}

std::optional<QList<QStringList>> csvRows(const QString& file, const QString& encoding)
{
    const auto out = python3(QStringLiteral("import csv, json, sys\n"
                                            "with open(sys.argv[1], encoding=sys.argv[2], newline='') as f:\n"
                                            "    json.dump(list(csv.reader(f)), sys.stdout)\n"),
                             {file, encoding});
    if (!out)
        return std::nullopt;
    QList<QStringList> rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(*out).array()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    return rows;
}

}  // namespace testing
