#include "CardPhotos.h"

#include <QDir>

#include <algorithm>
#include <cmath>

#include "platform/Cp1252.h"

namespace cards {

PhotoPlacement FitPhoto(double width, double height)
{
    PhotoPlacement p;
    double w = std::max(0.0, width);
    double h = std::max(0.0, height);
    if (w > PhotoBoxWidth || h > PhotoBoxHeight) {
        const double rw = w / PhotoBoxWidth;
        const double rh = h / PhotoBoxHeight;
        // The side that touches the box gets the box's size exactly, the other its share of it, so that no
        // rounding leaves the picture a hair wider than the box.
        if (rw > rh) {
            h = h * PhotoBoxWidth / w;
            w = PhotoBoxWidth;
        } else {
            w = w * PhotoBoxHeight / h;
            h = PhotoBoxHeight;
        }
        p.stretched = true;
    }
    p.width = w;
    p.height = h;
    p.left = PhotoBoxLeft + std::floor(PhotoBoxWidth - w) / 2;
    p.top = PhotoBoxTop + std::floor(PhotoBoxHeight - h) / 2;
    return p;
}

QString CleanPath(QStringView path)
{
    QString out;
    out.reserve(path.size());
    for (QChar c : path) {
        const int code = cp1252::fromUnicode(c);
        if (code >= 32 && code < 255)
            out += c;
    }
    return out;
}

QString PhotoPathProblem(const QString& path)
{
    if (path.size() > PhotoPathLength)
        return QStringLiteral("Il percorso dell'immagine scelta è troppo lungo (%1 caratteri): la scheda ne può "
                              "memorizzare al massimo %2.\n%3\nSpostare l'immagine in una cartella dal percorso più "
                              "breve e sceglierla di nuovo.")
            .arg(path.size())
            .arg(PhotoPathLength)
            .arg(QDir::toNativeSeparators(path));
    // What CleanPath would drop could not be found again, and '*' is how a cancelled choice used to read.
    if (CleanPath(path).size() != path.size() || path.contains(QLatin1Char('*')))
        return QStringLiteral("Il percorso dell'immagine scelta contiene caratteri che la scheda non può "
                              "memorizzare:\n%1\nRinominare il file o la cartella e sceglierla di nuovo.")
            .arg(QDir::toNativeSeparators(path));
    return QString();
}

}  // namespace cards
