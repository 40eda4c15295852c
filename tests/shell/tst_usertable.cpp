// The users table "brivola.pxd": the scrambling of passwords, the file read and written byte for byte, and
// the search of a user by his password.
#include <QTest>

#include "platform/Cp1252.h"
#include "shell/UserTable.h"
#include "support/TestSupport.h"

namespace {

// UnscramblePassword takes a QString while the rows give code page bytes, so the bytes are decoded
// first: 0x9E arrives as U+017E, not as the code point 0x9E.
QString text(const QByteArray& cp1252Bytes) { return cp1252::decode(cp1252Bytes); }

// A whole file of `lines` lines, line n holding "line n" (CR LF after each).
QByteArray numberedLines(int lines)
{
    QByteArray bytes;
    for (int n = 1; n <= lines; ++n)
        bytes += "line " + QByteArray::number(n) + "\r\n";
    return bytes;
}

}  // namespace

// QTest runs each private slot as a test and calls a slot ending in _data first, to fill the table
// whose rows the slot of the same name then fetches. Tests that touch the file build their own
// TestDrive and so do not depend on each other's order.
class TestUserTable : public QObject {
    Q_OBJECT
private slots:
    // Typed password and the bytes of its stored form; an empty stored form: the scrambling cannot hold it.
    void scrambling_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("back");  // what unscrambling the stored form gives
        // The first character is 64 plus the length, and the character at place n (from 1) is
        // moved up by 2n. For "abc": 64 + 3 is "C", a + 2 is "c", b + 4 is "f", c + 6 is "i".
        QTest::newRow("the example") << "abc" << QByteArray("Ccfi") << "abc";
        // A password of length 0 is still one character long when stored: 64 + 0 is "@".
        QTest::newRow("empty") << "" << QByteArray("@") << "";
        QTest::newRow("blanks around") << "  abc " << QByteArray("Ccfi") << "abc";
        // The inner blank counts as a character and is moved like the others: 32 + 4 = 36, the
        // "$".
        QTest::newRow("blanks inside stay") << "a b" << QByteArray("Cc$h") << "a b";
        QTest::newRow("case stays") << "ABC" << QByteArray("CCFI") << "ABC";
        // Codes of the code page, not of Unicode: "€" is 0x80, "ž" 0x9E.
        QTest::newRow("euro sign") << QStringLiteral("€") << QByteArray("A\x82") << QStringLiteral("€");
        QTest::newRow("to 0x80") << "~" << QByteArray("A\x80") << "~";
        QTest::newRow("to 0x9F") << QStringLiteral("a\u203A") << QByteArray("Bc\x9F") << QStringLiteral("a\u203A");
        // 0x7D + 4 = 0x81, a byte to which the code page assigns no character. It must still
        // survive the encoding and the way back.
        QTest::newRow("to an undefined byte") << "a}" << QByteArray("Bc\x81") << "a}";
        // 0x8B + 2, 0x8B + 4, 0x8A + 6 and 0x95 + 8 give the four bytes of the row's name.
        QTest::newRow("to 0x8D, 0x8F, 0x90, 0x9D")
            << QStringLiteral("\u2039\u2039\u0160\u2022") << QByteArray("D\x8D\x8F\x90\x9D")
            << QStringLiteral("\u2039\u2039\u0160\u2022");
        QTest::newRow("ending in 0xA0") << QStringLiteral("\u017E") << QByteArray("A\xA0") << QStringLiteral("\u017E");
        QTest::newRow("accented first") << QStringLiteral("ü") << QByteArray("A\xFE") << QStringLiteral("ü");
        // 0xE8 + 22 = 0xFE still fits in a byte. The length character is 64 + 11 = 75, the "K".
        QTest::newRow("e grave at 11") << QStringLiteral("aaaaaaaaaa\u00E8") << QByteArray("Kcegikmoqsu\xFE")
                                       << QStringLiteral("aaaaaaaaaa\u00E8");
        // At place 2 the same letter gives 0xFC + 4 = 0x100, one more than a byte holds, so the
        // whole password is refused. The next two rows overflow likewise: 0xFF + 2 and 0xE9 + 24
        // are both 0x101.
        QTest::newRow("accented second") << QStringLiteral("aü") << QByteArray() << QString();
        QTest::newRow("y diaeresis first") << QStringLiteral("ÿ") << QByteArray() << QString();
        QTest::newRow("e acute at 12") << QStringLiteral("aaaaaaaaaaa\u00E9") << QByteArray() << QString();
        // The longest run of "!" that fits: 33 + 2 * 111 = 255. One sign more gives 33 + 224 =
        // 257. The stored form is left empty here and scrambling() checks this row by its name.
        QTest::newRow("111 signs") << QString(111, QLatin1Char('!')) << QByteArray() << QString(111, QLatin1Char('!'));
        QTest::newRow("112 signs") << QString(112, QLatin1Char('!')) << QByteArray() << QString();
        // Here the length character would overflow as well: 64 + 192 = 256.
        QTest::newRow("192 characters") << QString(192, QLatin1Char('a')) << QByteArray() << QString();
        QTest::newRow("not in the code page") << QStringLiteral("a\u4E2D") << QByteArray() << QString();
        // Refused although the sum fits in a byte: at place 2 the tab would become 9 + 4 = 13, the
        // code of a carriage return.
        QTest::newRow("a tab") << QStringLiteral("a\tb") << QByteArray() << QString();
    }
    void scrambling()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, stored);
        QFETCH(QString, back);
        const auto scrambled = shell::ScramblePassword(typed);
        // This test has to come before the one for an empty stored form, which would otherwise
        // expect this row to be refused.
        if (QByteArray(QTest::currentDataTag()) == "111 signs") {
            QVERIFY(scrambled);
            // The length character and the 111 moved signs.
            QCOMPARE(scrambled->size(), 112);
            QCOMPARE(scrambled->back(), QChar(0xFF));
        } else if (stored.isEmpty()) {
            QVERIFY(!scrambled);
            // Without a scrambled value there is nothing to dereference below, so a refused row
            // ends here.
            return;
        } else {
            QVERIFY(scrambled);
            QCOMPARE(cp1252::encode(*scrambled), stored);
        }
        QCOMPARE(shell::UnscramblePassword(*scrambled), back);
        // What the scrambling made comes back unchanged through a second round.
        QCOMPARE(shell::ScramblePassword(shell::UnscramblePassword(*scrambled)), scrambled);
    }

    void unscramblingStoredValues_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("password");
        QTest::newRow("empty line") << QByteArray() << QString();
        QTest::newRow("one character") << QByteArray("@") << QString();
        QTest::newRow("one character, any") << QByteArray("Z") << QString();
        QTest::newRow("blanks around") << QByteArray("  Ccfi ") << QStringLiteral("abc");
        // 0xA0 - 2 = 0x9E. QString::trimmed() would take the no-break space for a blank and cut it
        // off, losing the only character of the password.
        QTest::newRow("0xA0 at the end is no blank") << QByteArray("A\xA0") << QStringLiteral("\u017E");
        QTest::newRow("length character not checked") << QByteArray("Zcfi") << QStringLiteral("abc");
        // "!" at place 1 gives 33 - 2 = 31, below the blank, and is shown as "?"; "c" at place 2
        // gives 99 - 4 = 95, the "_".
        QTest::newRow("damaged: below the blank") << QByteArray("B!c") << QStringLiteral("?_");
    }
    void unscramblingStoredValues()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, password);
        QCOMPARE(shell::UnscramblePassword(text(stored)), password);
    }

    // The answer is the row number of the user, from 1 to 99, and 0 when nobody matches. The typed
    // text loses its outer blanks and is compared with regard to case.
    void findingUsers()
    {
        shell::UserTable t;
        t.row[3].Password = *shell::ScramblePassword(QStringLiteral("abc"));
        t.row[7].Password = *shell::ScramblePassword(QStringLiteral("abc"));
        t.row[9].Password = QStringLiteral("@");  // no password
        t.row[12].Password = *shell::ScramblePassword(QStringLiteral("zeta"));
        t.row[99].Password = *shell::ScramblePassword(QStringLiteral("ultimo"));
        QCOMPARE(shell::FindUserByPassword(t, QStringLiteral("abc")), 3);  // the lower number
        QCOMPARE(shell::FindUserByPassword(t, QStringLiteral(" abc  ")), 3);
        QCOMPARE(shell::FindUserByPassword(t, QStringLiteral("ABC")), 0);
        QCOMPARE(shell::FindUserByPassword(t, QStringLiteral("zeta")), 12);
        QCOMPARE(shell::FindUserByPassword(t, QStringLiteral("ultimo")), 99);
        // An empty entry scrambles to "@", just what row 9 holds, so it has to be turned away
        // rather than compared.
        QCOMPARE(shell::FindUserByPassword(t, QString()), 0);
        QCOMPARE(shell::FindUserByPassword(t, QStringLiteral("   ")), 0);
        // This text cannot be scrambled (0xFC + 4 overflows); the search must take that as no
        // match.
        QCOMPARE(shell::FindUserByPassword(t, QStringLiteral("a\u00FC")), 0);
        // A user without a password never logs in, whatever one types.
        t.row[1].Password = QString();
        QCOMPARE(shell::FindUserByPassword(t, QString()), 0);

        // The number is padded to two digits and the name keeps its own blanks, hence two blanks
        // before "Rossi".
        QCOMPARE(shell::userCaption(7, QStringLiteral(" Rossi ")), QStringLiteral(" 07  Rossi "));
        QCOMPARE(shell::userCaption(12, QStringLiteral("Bianchi")), QStringLiteral(" 12 Bianchi"));
    }

    void fileLength_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("answer");
        // The table needs 99 users of 5 lines each, 495 in all; one line less makes the file
        // unusable and the answer 1.
        QTest::newRow("494 lines") << 494 << 1;
        QTest::newRow("495 lines") << 495 << 0;
        // Lines after the 495th are accepted on reading but are not written back.
        QTest::newRow("500 lines") << 500 << 0;
        QTest::newRow("empty") << 0 << 1;
    }
    void fileLength()
    {
        QFETCH(int, lines);
        QFETCH(int, answer);
        testing::TestDrive drive;
        drive.write(shell::UserTableFile, numberedLines(lines));
        shell::UserTable t;
        // A value set beforehand shows whether reading clears the table it is given, also when it
        // fails.
        t.row[4].Name = QStringLiteral("prima");
        QCOMPARE(shell::ReadUserTable(t), answer);
        if (answer == 1) {
            QCOMPARE(t.row[4].Name, QString());  // nothing of a short file is used
            return;
        }
        QCOMPARE(t.row[1].Name, QStringLiteral("line 1"));
        QCOMPARE(t.row[1].Flags, QStringLiteral("line 5"));
        QCOMPARE(t.row[99].Flags, QStringLiteral("line 495"));
        QCOMPARE(shell::StoreUserTable(t, t), shell::UserTableStore::Written);
        QCOMPARE(drive.bytes(shell::UserTableFile), numberedLines(495));
    }

    void missingFile()
    {
        testing::TestDrive drive;
        shell::UserTable t;
        t.row[2].Password = QStringLiteral("x");
        QCOMPARE(shell::ReadUserTable(t), 1);
        // A missing file answers like a short one, and the old contents of the table are gone too.
        QCOMPARE(t.row[2].Password, QString());
    }

    void everyByteSurvives()
    {
        // Every byte but CR and LF, in names, passwords and the carried lines; the last line without its end.
        testing::TestDrive drive;
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            if (b != '\r' && b != '\n')
                all += char(b);
        QByteArray file;
        for (int line = 1; line <= 495; ++line)
            file += all.mid(line % 200) + all.left(line % 200) + "\r\n";
        drive.write(shell::UserTableFile, file);
        shell::UserTable t;
        QCOMPARE(shell::ReadUserTable(t), 0);
        QCOMPARE(shell::StoreUserTable(t, t), shell::UserTableStore::Written);
        QCOMPARE(drive.bytes(shell::UserTableFile), file);
    }

    void failedWriteKeepsTheOldTable()
    {
        testing::TestDrive drive;
        const QByteArray old = numberedLines(495);
        drive.write(shell::UserTableFile, old);
        shell::UserTable read;
        QCOMPARE(shell::ReadUserTable(read), 0);
        const shell::UserTable t = shell::AdministratorDefaults();
        {
            // The 495 line ends of the new table take 990 bytes by themselves, so the write must
            // fail. The braces end the life of the limit before the file is compared.
            testing::FileSizeLimit limit(600);  // the new table needs more
            QCOMPARE(shell::StoreUserTable(read, t), shell::UserTableStore::Failed);
        }
        QCOMPARE(drive.bytes(shell::UserTableFile), old);
    }

    void administratorDefaults()
    {
        const shell::UserTable t = shell::AdministratorDefaults();
        QCOMPARE(t.row[1].Name, shell::DefaultAdministratorName);
        QCOMPARE(t.row[1].Password, QStringLiteral("girasolebianco"));  // plain until saved
        QCOMPARE(t.row[1].Level, QStringLiteral("9"));
        QCOMPARE(t.row[1].Reserved, QString());
        QCOMPARE(t.row[1].Flags, QString(500, QLatin1Char('0')));
        // The other 98 users stay blank, so after these defaults the administrator is the one user
        // who has a password.
        for (int u = 2; u <= 99; ++u)
            QVERIFY(t.row[u].Name.isEmpty() && t.row[u].Password.isEmpty() && t.row[u].Flags.isEmpty());
    }
};

// The Q_OBJECT class is declared in this source file and not in a header, so the moc output has to
// be included below it.
QTEST_MAIN(TestUserTable)
#include "tst_usertable.moc"
