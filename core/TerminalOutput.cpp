/*
 * Keeps terminal control characters in what a command-line program prints from acting on the
 * terminal. terminalSafeBytes passes bytes through unless one could belong to such a character.
 * TerminalOutput applies it to each write when the stream is a terminal or always is set, and
 * remembers the first write error. outputStatus, called at the end, flushes the text stream into
 * the device and turns a lost write into a failing exit status.
 */
#include "core/TerminalOutput.h"

#include "core/ControlCharacters.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace tolvane {

QByteArray terminalSafeBytes(const QByteArray& bytes) {
    // Control characters are ASCII bytes or, in the C1 range, two bytes
    // beginning 0xC2; no other UTF-8 sequence holds such a byte.
    bool clean = true;
    for (const char b : bytes) {
        const auto c = static_cast<unsigned char>(b);
        // 0xC2 also leads printable characters U+00A0 to U+00BF, so text holding them only takes
        // the slower path. Carriage return, being below 0x20, triggers it too.
        if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F || c == 0xC2) {
            clean = false;
            break;
        }
    }
    if (clean)
        return bytes;
    return terminalSafe(QString::fromUtf8(bytes)).toUtf8();
}

TerminalOutput::TerminalOutput(FILE* stream, bool always)
    : m_stream(stream), m_filter(always || ::isatty(fileno(stream))) {
    // With Unbuffered, each flush of a QTextStream reaches writeData at once.
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 TerminalOutput::writeData(const char* data, qint64 size) {
    const QByteArray given = QByteArray::fromRawData(data, size);
    const QByteArray out = m_filter ? terminalSafeBytes(given) : given;
    // errno is cleared so that a failure which sets none is recorded as EIO.
    errno = 0;
    if (std::fwrite(out.constData(), 1, size_t(out.size()), m_stream) != size_t(out.size()) ||
        std::fflush(m_stream) != 0) {
        // Only the first error is kept, which is the one writeError reports.
        if (!m_error)
            m_error = errno ? errno : EIO;
        return -1;
    }
    // The size given is returned, not the filtered size, which can differ, because the caller
    // counts its own bytes.
    return size;
}

bool TerminalOutput::flushStream() {
    errno = 0;
    // ferror also reports an error from an earlier write that the stream kept.
    if (std::fflush(m_stream) != 0 || std::ferror(m_stream)) {
        if (!m_error)
            m_error = errno ? errno : EIO;
    }
    return m_error == 0;
}

int outputStatus(int status, QTextStream& out, TerminalOutput& device, QTextStream& err) {
    // out may still hold text, and flushing it runs writeData, so a failure there is counted too.
    out.flush();
    if (device.flushStream())
        return status;
    err << "Could not write the results to standard output: "
        << QString::fromLocal8Bit(std::strerror(device.writeError())) << ".\n";
    err.flush();
    // A status of 0 becomes 1, while a failing status such as 2 stays as it is.
    return status == 0 ? 1 : status;
}

} // namespace tolvane
