#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "Cp1252.h"
#include "Messages.h"

namespace platform::TextFile {

bool canRead(const QString& path)
{
    QFile f(path);
    return QFileInfo(path).isFile() && f.open(QIODevice::ReadOnly);
}

std::optional<QStringList> readLines(const QString& path)
{
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray all = f.readAll();
    QStringList lines;
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype end = all.indexOf('\n', start);
        const bool last = end < 0;
        if (last)
            end = all.size();
        qsizetype stop = end;
        if (stop > start && all[stop - 1] == '\r')
            --stop;
        lines.append(cp1252::decode(QByteArrayView(all.constData() + start, stop - start)));
        start = end + 1;
    }
    return lines;
}

QString singleLine(const QString& value)
{
    QString v = value;
    v.remove(QLatin1Char('\r'));
    v.remove(QLatin1Char('\n'));
    return v;
}

bool writeLines(const QString& path, const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += cp1252::encode(singleLine(line));
        bytes += "\r\n";
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

bool saveLines(const QString& path, const QStringList& lines)
{
    if (writeLines(path, lines))
        return true;
    reportSaveFailure(path);
    return false;
}

void reportSaveFailure(const QString& path)
{
    msgBox(QStringLiteral("Impossibile salvare il file %1.\nVerificare lo spazio libero e i permessi della cartella.")
               .arg(QDir::toNativeSeparators(path)),
           Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
}

}  // namespace platform::TextFile
