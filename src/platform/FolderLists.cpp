/*
 * Fills the two choosers from the drive table and turns stored names such as "C:\lettere" into
 * local folders. Setting a path resolves it against the disk first and rebuilds the rows only when
 * the folder exists. Each row carries its full stored path, which opening the row passes back to
 * setPath, so going up and going down take the same route. Only a row opened in the list sends
 * pathChanged; a direct setPath call does not.
 */
#include "FolderLists.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <optional>

#include "ComboChoice.h"
#include "Paths.h"

namespace platform {
namespace {

// Holds a row's full path, as the visible text is only an indented name.
constexpr int PathRole = Qt::UserRole;

// The drive table's entry for the letter at the start of a path; nothing when the table has none.
std::optional<Paths::Drive> driveOf(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QChar letter = path[0].toLower();
    for (const Paths::Drive& d : Paths::drives())
        if (d.letter == letter)
            return d;
    return std::nullopt;
}

}  // namespace

DriveList::DriveList(QWidget* parent) : QComboBox(parent)
{
    for (const Paths::Drive& d : Paths::drives())
        addItem(QString(d.letter.toLower()) + QLatin1Char(':'));
    onChoice(this, this, [this] { emit driveChanged(); });
}

QString DriveList::drive() const { return currentText(); }

void DriveList::setDrive(const QString& drive)
{
    if (drive.isEmpty())
        return;
    // "E:\dati" becomes "e:", the form in which the constructor added the entries.
    const QString wanted = QString(drive[0].toLower()) + QLatin1Char(':');
    const int at = findText(wanted);
    if (at >= 0)
        setCurrentIndex(at);
}

FolderList::FolderList(QWidget* parent) : QListWidget(parent)
{
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { open(item); });
}

namespace {

// The local folder of a path ("C:\\lettere"), each name spelled as on disk when it exists in another case;
// `names` receives those names. Empty when the drive is not in the table or the path names "." or "..".
QString walk(const QString& path, QStringList* names)
{
    const auto drive = driveOf(path);
    if (!drive)
        return {};
    // Skips the letter and colon, which setPath has checked are there.
    QString rest = path.mid(2);
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString local = drive->folder;
    for (const QString& name : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            return {};  // the list never names such a folder
        QString found = name;
        // The folder is scanned only when the spelling given does not exist. With no match the
        // name stays as given, and setPath then refuses the path.
        if (!QFileInfo::exists(local + QLatin1Char('/') + name))
            for (const QString& e : QDir(local).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
                if (e.compare(name, Qt::CaseInsensitive) == 0)
                    found = e;
        local += QLatin1Char('/') + found;
        if (names)
            names->append(found);
    }
    return local;
}

}  // namespace

bool FolderList::setPath(const QString& path)
{
    if (path.size() < 2 || path[1] != QLatin1Char(':'))
        return false;
    QStringList names;
    const QString local = walk(path, &names);
    // Both checks come before any change, so a refused path leaves the old list and m_path intact.
    if (local.isEmpty() || !QFileInfo(local).isDir())
        return false;
    const QString root = QString(path[0].toUpper()) + QStringLiteral(":\\");
    m_path = names.isEmpty() ? root : root + names.join(QLatin1Char('\\'));

    clear();
    auto addEntry = [this](const QString& text, int depth, const QString& entryPath) {
        // Two blanks per level: "2004" in "C:\lettere\2004" has depth 2 and gets four.
        auto* item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + text, this);
        item->setData(PathRole, entryPath);
        item->setData(Qt::AccessibleTextRole, text);
        return item;
    };
    QListWidgetItem* current = addEntry(root, 0, root);
    QString walked = root;
    for (int i = 0; i < names.size(); ++i) {
        // The root already ends in a backslash, so the first name is added without one.
        walked = i == 0 ? root + names[i] : walked + QLatin1Char('\\') + names[i];
        current = addEntry(names[i], i + 1, walked);
    }
    const QStringList inside =
        QDir(local).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : inside)
        addEntry(name, int(names.size()) + 1, names.isEmpty() ? root + name : m_path + QLatin1Char('\\') + name);
    setCurrentItem(current);
    return true;
}

void FolderList::open(QListWidgetItem* item)
{
    if (!item)
        return;
    // Copied out first, because setPath clears the list and deletes this item.
    const QString target = item->data(PathRole).toString();
    if (target == m_path)
        return;
    // A folder removed since it was listed fails here, and no signal goes out.
    if (setPath(target))
        emit pathChanged();
}

}  // namespace platform
