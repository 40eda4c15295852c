#pragma once
// The peer a user might pick instead of the program's files: the same data in an SQLite database.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "platform/Paths.h"

namespace bench {

class SqlitePeer {
public:
    SqlitePeer() = default;
    ~SqlitePeer() { close(); }
    SqlitePeer(const SqlitePeer&) = delete;
    SqlitePeer& operator=(const SqlitePeer&) = delete;

    // The database "peer.sqlite" in the data folder, not synced to disk (the record layer does not sync
    // either), with its table made by `createTable`.
    bool open(const char* createTable)
    {
        const QByteArray path = QFile::encodeName(platform::Paths::dataFile(QStringLiteral("peer.sqlite")));
        return sqlite3_open(path.constData(), &m_db) == SQLITE_OK && exec("PRAGMA synchronous=OFF") &&
               exec(createTable);
    }

    // Runs `sql`; false, with SQLite's reason on stderr, when it fails.
    bool exec(const char* sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) == SQLITE_OK)
            return true;
        std::fprintf(stderr, "sqlite: %s: %s\n", sql, error ? error : "?");
        sqlite3_free(error);
        return false;
    }

    // Rows 1 to `count` put in by the statement `insertSql` in one transaction: `bind(insert, k)` binds the
    // values of row k, or returns false to leave it out.
    bool fill(const char* insertSql, int count, const std::function<bool(sqlite3_stmt*, int)>& bind)
    {
        if (!exec("BEGIN"))
            return false;
        sqlite3_stmt* insert = nullptr;
        if (sqlite3_prepare_v2(m_db, insertSql, -1, &insert, nullptr) != SQLITE_OK)
            return false;
        bool ok = true;
        for (int k = 1; ok && k <= count; ++k)
            if (bind(insert, k))
                ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
        sqlite3_finalize(insert);
        return ok && exec("COMMIT");
    }

    // A statement kept until the database is closed; false when `sql` does not compile.
    bool prepare(const char* sql, sqlite3_stmt** statement)
    {
        if (sqlite3_prepare_v2(m_db, sql, -1, statement, nullptr) != SQLITE_OK)
            return false;
        m_statements.push_back(*statement);
        return true;
    }

    sqlite3* db() const { return m_db; }

    void close()
    {
        for (sqlite3_stmt* s : m_statements)
            sqlite3_finalize(s);
        m_statements.clear();
        if (m_db)
            sqlite3_close(m_db);
        m_db = nullptr;
    }

private:
    sqlite3* m_db = nullptr;
    std::vector<sqlite3_stmt*> m_statements;
};

// Binds `text` to parameter `i`; with SQLITE_STATIC (the default) `text` must outlive the statement's step.
inline void bindText(sqlite3_stmt* statement, int i, const QByteArray& text,
                     sqlite3_destructor_type kept = SQLITE_STATIC)
{
    sqlite3_bind_text(statement, i, text.constData(), int(text.size()), kept);
}

inline QString columnText(sqlite3_stmt* statement, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                             sqlite3_column_bytes(statement, column));
}

}  // namespace bench
