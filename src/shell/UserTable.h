#pragma once
// The users table "brivola.pxd" of the data folder: 99 users of five lines each (name, scrambled password,
// level, reserved, flags), and the keyless scrambling of the passwords. While the file can be read, the
// program asks for a password at every start; without it everybody works as user 0.
#include <QString>

#include <array>
#include <optional>

namespace shell {

inline const QString UserTableFile = QStringLiteral("brivola.pxd");

constexpr int Users = 99;
constexpr int UserFields = 5;
constexpr int UserTableLines = Users * UserFields;  // 495

// The longest password the scrambling can hold (its length plus 64 is the first character's code).
constexpr int LongestPassword = 191;

inline const QString DefaultAdministratorName = QStringLiteral("Amministratore");
inline const QString DefaultAdministratorPassword = QStringLiteral("girasolebianco");

struct UserRow {
    QString Name;
    QString Password;
    QString Level;
    QString Reserved;
    QString Flags;
};

// Rows 0 to 99; row 0 is never read from the file nor written to it.
struct UserTable {
    std::array<UserRow, Users + 1> row;
};

// Reads the first 495 lines of the file into rows 1 to 99: 0 when that worked, 1 (with every row emptied)
// when the file is missing, cannot be read or has fewer lines. Shows nothing.
int ReadUserTable(UserTable& table);
// Stores `mine`, an edit of `read` (the table as a window read it), under the file's lock, merged per user with
// what the file holds now: a user another copy changed since `read` and this window did not keeps the other's
// five lines; a user both changed to different lines is asked about (keep the other's lines, write over them,
// or go back to the window). `stored` gets the table written.
enum class UserTableStore { Written, Cancelled, Busy, Failed };
UserTableStore StoreUserTable(const UserTable& read, const UserTable& mine, UserTable* stored = nullptr);
// Deletes the file, which switches the access control off from the next start; true when no file is left.
bool DeleteUserTable();

// The table an editor starts from when the file cannot be read: the administrator in row 1 with the default
// password in plain text, level "9" and 500 flags "0"; every other row empty.
UserTable AdministratorDefaults();
// "No users table" as a table: AdministratorDefaults as the editor stores it untouched (every password
// scrambled). Where no file could be read, a store takes it for what the window read, and a file absent when
// the store looks counts as this table too: two copies that make the table for the first time each change
// only the users they typed.
UserTable NoUserTable();

// The stored form of a typed password, blanks (spaces) around it removed first: the character of code
// length + 64, then each character's Windows-1252 code plus twice its position. Nothing when the scrambling
// cannot hold the password: longer than 191 characters, a character Windows-1252 cannot hold or a control
// character, or a code that would pass 255.
std::optional<QString> ScramblePassword(const QString& typed);
// The password of a stored value (blanks around it removed first); empty for a value of 0 or 1 characters.
// A character a damaged value would bring below the blank shows as "?".
QString UnscramblePassword(const QString& stored);
// Whether a stored password line means "no password" (0 or 1 characters).
bool HasNoPassword(const QString& stored);

// The first user (1 to 99) whose stored password equals the scrambled entry; 0 when none does, or when the
// entry cannot be scrambled. An empty entry never matches.
int FindUserByPassword(const UserTable& table, const QString& entry);

// The logged-in user as the main window's `nuser` shows it: a blank, two digits, a blank, the name.
QString userCaption(int user, const QString& name);
inline const QString NotIdentifiedUser = QStringLiteral(" 00 Utente non identificato");

}  // namespace shell
