#pragma once
// A data folder with archives and cards for the exchange tests, the drive table and the diskettes in drive
// a:, and the windows opened and driven through their named controls.
#include <QAbstractButton>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QComboBox>
#include <QTest>

#include <cstring>
#include <functional>

#include "../store/StoreFixtures.h"
#include "exchange/MediaWindow.h"
#include "platform/Form.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/WindowRegistry.h"
#include "store/ArchiveStore.h"
#include "store/CategoryList.h"
#include "support/TestSupport.h"
#include "support/WindowFixtures.h"
#include "support/CardAppend.h"

namespace extest {

using namespace store;

struct FieldDef {
    int number;  // 1 to 20
    QString label;
    int length;
    int type = FieldAlphanumeric;
};

// Archives 001, 003 and 005 in a directory of six slots; `current` becomes current with its files open.
// Its fields as given; its categories "Cat 1" ... "Cat 99".
inline void openArchive(int current, const QList<FieldDef>& fields = {})
{
    testing::makeDirectory({1, 3, 5}, 6);
    auto def = platform::getRecord<ArchiveDefinition>(DirectoryChannel, current);
    auto ext = platform::getRecord<ArchiveDefinitionExt>(DirectoryExtChannel, current);
    ext.Marker = ArchiveDefinitionExt::Initialised;
    for (const FieldDef& f : fields) {
        FieldDefinition& d = f.number <= 15 ? def.Field[f.number - 1] : ext.Field[f.number - 16];
        d.Label.set(f.label);
        d.Type = std::int16_t(f.type);
        d.Length = std::int16_t(f.length);
    }
    platform::putRecord(DirectoryChannel, current, def);
    platform::putRecord(DirectoryExtChannel, current, ext);
    QStringList names;
    for (int c = 1; c <= CategoryCount; ++c)
        names << QStringLiteral("Cat %1").arg(c);
    SaveCategoryList(ArchiveNumber(current), names);
    testing::makeCurrent(current);
}

struct Card {
    QStringList fields;  // from field 1
    int category = 0;
    bool deleted = false;
    QStringList extra = {};  // fields 16 to 20
    QString email = {};
};

inline void addCard(const Card& c)
{
    CardRecord card = CardRecord::blank();
    for (int i = 0; i < c.fields.size() && i < 15; ++i)
        card.Field[i].set(c.fields[i]);
    card.Category = std::int16_t(c.category);
    card.Deleted = c.deleted ? 1 : 0;
    CardExtraRecord extra = CardExtraRecord::blank(CardExtraRecord::Written);
    extra.SendByMail.set(u"0");
    for (int i = 0; i < c.extra.size() && i < 5; ++i)
        extra.Field[i].set(c.extra[i]);
    extra.Email.set(c.email);
    QVERIFY(testing::AppendCard(card, extra));
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Every plain file below a folder with its bytes, by its path inside the folder.
inline QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        out.insert(QDir(folder).relativeFilePath(it.filePath()), readFile(it.filePath()));
    }
    return out;
}

// Bytes that never begin a block like a marker of the diskette stream.
inline QByteArray content(qsizetype size, char seed)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        b[i] = char('a' + (seed + i * 7) % 26);
    return b;
}

// The drive table for a test: BRIVOLA_DRIVES as given while it lives.
class DriveTable {
public:
    explicit DriveTable(const QString& table) { set(table); }
    ~DriveTable() { qunsetenv("BRIVOLA_DRIVES"); }
    static void set(const QString& table) { qputenv("BRIVOLA_DRIVES", QFile::encodeName(table)); }
};

// Diskettes: folders disk1, disk2 ... below a temporary folder. Each OK at the prompt for diskette N puts
// diskette N into drive a: (a: becomes the folder diskN), unless `keep` says to leave the drive as it is
// for that prompt (the user forgot to change the diskette, or the drive is empty).
class Diskettes {
public:
    Diskettes()
    {
        DriveTable::set(QStringLiteral("A=") + m_root.path() + QStringLiteral("/vuota"));
        platform::MessageScript::onShown([this](const platform::ShownMessage& m) {
            static const QRegularExpression prompt(QStringLiteral("^Inserire il dischetto numero (\\d+) nell'unità floppy A:$"));
            const auto match = prompt.match(m.text);
            if (!match.hasMatch())
                return;
            const int n = match.captured(1).toInt();
            m_prompts << n;
            if (atPrompt)
                atPrompt(n);
            if (m.answer != platform::Answer::Ok || m_keep.removeOne(n))
                return;
            DriveTable::set(QStringLiteral("A=") + folder(n));
        });
    }
    ~Diskettes()
    {
        platform::MessageScript::onShown({});
        qunsetenv("BRIVOLA_DRIVES");
    }
    QString folder(int n) const
    {
        const QString f = m_root.path() + QStringLiteral("/disk%1").arg(n);
        QDir().mkpath(f);
        return f;
    }
    QString volume(int n) const { return folder(n) + QStringLiteral("/brivola.bak"); }
    QByteArray bytes(int n) const { return readFile(volume(n)); }
    // Leaves the drive as it is at the next OK for diskette n.
    void keepAt(int n) { m_keep << n; }
    // Called at each prompt with the diskette's number, while the copy runs.
    std::function<void(int)> atPrompt;
    QList<int> prompts() const { return m_prompts; }
    // The volumes' bytes one after the other: the whole stream.
    QByteArray stream(int volumes) const
    {
        QByteArray s;
        for (int n = 1; n <= volumes; ++n)
            s += bytes(n);
        return s;
    }
    // Writes a stream onto as many diskettes as it needs, 2801 blocks each.
    void writeStream(const QByteArray& stream) const
    {
        const qsizetype volume = qsizetype(2801) * 512;
        for (qsizetype at = 0, n = 1; at < stream.size(); at += volume, ++n)
            writeFile(this->volume(int(n)), stream.mid(at, volume));
    }

private:
    QTemporaryDir m_root;
    QList<int> m_keep;
    QList<int> m_prompts;
};

// Blocks of the stream.
inline QByteArray block(const QByteArray& start) { return testing::field(start, 512); }
inline QByteArray header(const QByteArray& name) { return block("*$$$$" + name); }
inline QByteArray endOfFile(qint64 length = -1)
{
    return block("**$$$" + (length >= 0 ? QByteArray::number(length) : QByteArray()));
}
inline QByteArray endOfBackup() { return block("***$$"); }
// A file as it travels: header, data blocks padded with blanks, end-of-file block with its length.
inline QByteArray framed(const QByteArray& name, const QByteArray& bytes, bool withLength = true)
{
    QByteArray s = header(name);
    for (qsizetype at = 0; at < bytes.size(); at += 512)
        s += testing::field(bytes.mid(at, 512), 512);
    return s + endOfFile(withLength ? bytes.size() : -1);
}

template <typename W>
W* openWindow(const QString& name)
{
    return testing::openActive<W>(name);
}

// The backup and restore windows.
inline QRadioButton* option(QWidget* w, const char* name, int i)
{
    return w->findChild<QRadioButton*>(platform::arrayName(QLatin1String(name), i));
}
inline QString perif(QWidget* w) { return w->findChild<QLabel*>(QStringLiteral("perif"))->text(); }
inline exchange::FolderList* folders(QWidget* w) { return w->findChild<exchange::FolderList*>(QStringLiteral("Dir1")); }
inline QComboBox* drives(QWidget* w) { return w->findChild<QComboBox*>(QStringLiteral("Drive1")); }
// Clicks an option on its round mark (a click beyond its caption does not reach it).
inline void choose(QRadioButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, b->height() / 2)); }
inline bool visible(QWidget* w, const QString& name) { return w->findChild<QWidget*>(name)->isVisible(); }

// Opens a folder of the folder list as a double click (Enter) does.
inline void openFolder(QWidget* w, const QString& name)
{
    exchange::FolderList* list = folders(w);
    const auto items = list->findItems(name, Qt::MatchExactly);
    QVERIFY2(items.size() == 1, qPrintable(name));
    list->setCurrentItem(items.first());
    QTest::keyClick(list, Qt::Key_Return);
}

// Picks a folder medium, opens the folders on drive c: one after the other and leaves the picker.
inline void pickFolder(QWidget* w, const QStringList& path, int medium = 3)
{
    choose(option(w, "copia", medium));
    for (const QString& name : path)
        openFolder(w, name);
    testing::clickCopi(w, 3);
}

// "Copia" or "Ripristina", with Yes to the question.
inline void runCopy(QWidget* w)
{
    platform::MessageScript::answer(platform::Answer::Yes);
    testing::clickCopi(w, 1);
}

inline QStringList listLines(QWidget* w)
{
    QStringList out;
    auto* list = w->findChild<QListWidget*>(QStringLiteral("List1"));
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

inline QStringList texts(const QList<platform::ShownMessage>& shown)
{
    QStringList out;
    for (const auto& m : shown)
        out << m.text;
    return out;
}

}  // namespace extest
