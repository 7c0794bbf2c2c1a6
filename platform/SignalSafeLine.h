#pragma once
// A log line built from pieces without allocating, locking or asking the C
// library for a text: what a signal handler may do, where the program may
// have been interrupted inside the allocator, stdio or the system log.

#include <cstddef>

#include <sys/socket.h>
#include <unistd.h>

namespace quill::platform {

class SignalSafeLine
{
public:
    SignalSafeLine &operator<<(const char *text)
    {
        while (text && *text && m_size + 1 < sizeof m_text)
            m_text[m_size++] = *text++;
        return *this;
    }
    SignalSafeLine &operator<<(long long value)
    {
        char digits[24];
        int count = 0;
        const bool negative = value < 0;
        unsigned long long rest = negative ? 0ULL - static_cast<unsigned long long>(value) : value;
        do {
            digits[count++] = char('0' + rest % 10);
            rest /= 10;
        } while (rest && count < int(sizeof digits));
        if (negative)
            *this << "-";
        while (count > 0 && m_size + 1 < sizeof m_text)
            m_text[m_size++] = digits[--count];
        return *this;
    }
    // Writes the line, ended by a newline, to `fd` with one plain write.
    void write(int fd = STDERR_FILENO)
    {
        m_text[m_size++] = '\n';
        ssize_t ignored = ::write(fd, m_text, m_size);
        (void)ignored;
        m_size--;
    }
    // Writes the text as it is, for more to follow on the same line.
    void writeUnended(int fd = STDERR_FILENO) const
    {
        ssize_t ignored = ::write(fd, m_text, m_size);
        (void)ignored;
    }
    // Sends the text as one message to a datagram socket (the system log's),
    // never waiting for room in it.
    void send(int fd) const
    {
        if (fd < 0)
            return;
        ssize_t ignored = ::send(fd, m_text, m_size, MSG_NOSIGNAL | MSG_DONTWAIT);
        (void)ignored;
    }
    const char *text()
    {
        m_text[m_size] = '\0';
        return m_text;
    }

private:
    char m_text[512];
    size_t m_size = 0;
};

} // namespace quill::platform
