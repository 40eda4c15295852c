#pragma once
// The floors of the benchmarks that read files: a file read (and written back) whole with plain system
// calls on a descriptor of its own, the least any way of reading it can cost.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QString>

#include <cerrno>
#include <cstddef>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace bench {

inline int openFile(const QString& path, int flags)
{
    return ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0644);
}

// `size` bytes moved between `p` and the start of the file by `call` (pread or pwrite); the loop only picks
// up after a short transfer or a signal.
template <typename Call, typename Pointer>
bool transferFully(Call call, int fd, Pointer p, size_t size)
{
    off_t offset = 0;
    while (size > 0) {
        const ssize_t done = call(fd, p, size, offset);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        p += done;
        offset += done;
        size -= size_t(done);
    }
    return true;
}

// `size` bytes at the start of the file read into `p`.
inline bool readFully(int fd, char* p, size_t size) { return transferFully(::pread, fd, p, size); }

// `size` bytes from `p` written at the start of the file.
inline bool writeFully(int fd, const char* p, size_t size) { return transferFully(::pwrite, fd, p, size); }

// A file on a descriptor of its own, with a buffer kept across reads.
class FloorFile {
public:
    FloorFile() = default;
    ~FloorFile() { close(); }
    FloorFile(const FloorFile&) = delete;
    FloorFile& operator=(const FloorFile&) = delete;

    // The file at `path`, with a buffer of `bytes`; false when it does not open.
    bool open(const QString& path, size_t bytes, int flags = O_RDONLY)
    {
        close();
        m_fd = openFile(path, flags);
        m_buffer.resize(bytes);
        return m_fd >= 0;
    }

    // The first `bytes` of the file (the buffer's length when not given) read into the buffer.
    bool read(size_t bytes)
    {
        if (!readFully(m_fd, m_buffer.data(), bytes))
            return false;
        benchmark::DoNotOptimize(m_buffer.data());
        benchmark::ClobberMemory();
        return true;
    }
    bool read() { return read(m_buffer.size()); }

    // The first `bytes` of the file read into `p`, not into the buffer.
    bool readInto(void* p, size_t bytes) { return readFully(m_fd, static_cast<char*>(p), bytes); }

    // The first `bytes` of the buffer written back at the start of the file.
    bool writeBack(size_t bytes) { return writeFully(m_fd, m_buffer.data(), bytes); }

    const char* data() const { return m_buffer.data(); }
    size_t size() const { return m_buffer.size(); }

    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
    std::vector<char> m_buffer;
};

}  // namespace bench
