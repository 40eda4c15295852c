#pragma once
// A file replaced whole: the new content goes into a temporary file beside it, which is synced and renamed
// over the file only once every byte was accepted; until then the file is as it was. The temporary file is
// named ".<name>.nuovo-XXXXXX" (hidden, so that no backup or restore takes it) and its writer holds a lock on
// it for as long as it writes: a temporary file whose lock can be taken was left by a writer that stopped
// (killed, its computer switched off), and removeLeftovers() removes it at the next start.
#include <QByteArray>
#include <QString>

namespace platform {

class WholeFile {
public:
    explicit WholeFile(const QString& path);
    ~WholeFile();  // a file neither committed nor cancelled is cancelled
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Makes the temporary file (with the permissions of the file it replaces).
    bool open();
    bool write(const char* bytes, qint64 size);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    // Moves the place of the next write (the header of a file written last).
    bool seek(qint64 position);
    // The permission bits the file gets (else those of the file it replaces, or the default ones).
    void setPermissions(unsigned mode);
    // Syncs the temporary file and renames it over the file, then syncs the folder (without `sync`: renames
    // only, for copies that do not need to outlast a power cut). False (the file as it was, the temporary
    // removed) when a step failed.
    bool commit(bool sync = true);
    // Drops the temporary file.
    void cancel();
    // The system's reason of the last failure.
    QString errorString() const { return m_error; }
    int errorCode() const { return m_code; }

    // Removes from the folder the temporary files of writers that no longer run; how many.
    static int removeLeftovers(const QString& folder);

private:
    bool fail(int code);

    QString m_path;
    QString m_temporary;
    int m_fd = -1;
    bool m_unnamed = false;  // made without a name (O_TMPFILE), named at the commit
    qint64 m_position = 0;
    bool m_failed = false;
    int m_code = 0;
    QString m_error;
};

}  // namespace platform
