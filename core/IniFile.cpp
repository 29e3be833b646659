/*
 * Keeps a settings file as a list of lines and edits it in place. reload() reads the file, drops a
 * leading byte order mark and notes the line end. value() scans the lines, tracking the current
 * section header, and returns the first matching key. write() reloads, sets or inserts each entry,
 * then writes all lines at once through WholeFile, so untouched lines, comments and other
 * programs' keys stay. A missing file reads as empty, and a failing write throws Failure.
 */
#include "core/IniFile.h"

#include "core/BoundedFile.h"
#include "core/MessageText.h"
#include "core/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tolvane {

namespace {

bool isComment(const QString& trimmed) {
    return trimmed.startsWith(';') || trimmed.startsWith('#');
}

// "[name]" gives name; anything else a null text.
QString sectionOf(const QString& trimmed) {
    if (trimmed.startsWith('[') && trimmed.endsWith(']'))
        return trimmed.mid(1, trimmed.size() - 2).trimmed();
    return QString();
}

bool splitKey(const QString& line, QString* key, QString* value) {
    const int eq = line.indexOf('=');
    // A line that starts with '=' names no key and is not a key line.
    if (eq <= 0)
        return false;
    *key = line.left(eq).trimmed();
    *value = line.mid(eq + 1).trimmed();
    // A key written with nothing after '=' must still read as set, because contains() tells a
    // present key from a missing one by a null value.
    if (value->isNull())
        *value = QLatin1String("");
    return !key->isEmpty();
}

bool same(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniFile::IniFile(const QString& path) : m_path(path) {
    reload();
}

void IniFile::reload() {
    m_lines.clear();
    m_lineEnd = QStringLiteral("\n");
    // A settings file larger than any the programs write is read as far as
    // the limit, never without end.
    QFile file(m_path);
    // A missing or unreadable file leaves no lines, so every value() gives its fallback.
    if (!file.open(QIODevice::ReadOnly))
        return;
    QString text = QString::fromUtf8(file.read(filelimit::kSettings));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // One CRLF anywhere in the file makes write() end every line with CRLF.
    if (text.contains(QLatin1String("\r\n")))
        m_lineEnd = QStringLiteral("\r\n");
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    m_lines = text.split('\n');
    // A final line end leaves an empty last piece; dropping it keeps write() from adding a blank
    // line each time.
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
}

QString IniFile::value(const QString& section, const QString& key, const QString& fallback) const {
    QString current;
    for (const QString& line : m_lines) {
        const QString t = line.trimmed();
        if (t.isEmpty() || isComment(t))
            continue;
        const QString s = sectionOf(t);
        if (!s.isNull()) {
            current = s;
            continue;
        }
        QString k, v;
        // Keys above the first header fall in the section named "", so value("", key) finds them.
        if (same(current, section) && splitKey(line, &k, &v) && same(k, key))
            return v;
    }
    return fallback;
}

int IniFile::intValue(const QString& section, const QString& key, int fallback) const {
    bool ok = false;
    // An empty value or "12abc" fails toInt and gives the fallback.
    const int n = value(section, key).toInt(&ok);
    return ok ? n : fallback;
}

bool IniFile::contains(const QString& section, const QString& key) const {
    return !value(section, key).isNull();
}

void IniFile::write(const QString& section, const QString& key, const QString& value) {
    write(QList<Entry>{{section, key, value}});
}

void IniFile::write(const QList<Entry>& entries) {
    // Another program may have written the file since it was read: its keys
    // are kept, only ours are set.
    const QString where = QDir::toNativeSeparators(QFileInfo(m_path).absoluteFilePath());
    // All entries are checked before anything changes, so one bad entry leaves the file as it was.
    for (const Entry& e : entries) {
        // A line break would end the value early and make the rest a key of
        // its own.
        for (const QString& part : {e.section, e.key, e.value})
            if (part.contains('\n') || part.contains('\r'))
                throw Failure(
                    QStringLiteral("Error: \"%1\" cannot be kept in the settings file \"%2\": it "
                                   "holds a line break.")
                        .arg(part.simplified(), where));
    }
    reload();
    QStringList lines = m_lines;
    for (const Entry& e : entries) {
        QString current;
        int sectionEnd = -1; // the line after the section's last key
        bool set = false;
        // The scan stops at the first matching key. A section given twice is searched in both
        // places, and sectionEnd ends after the last key line found in either.
        for (int i = 0; i < lines.size() && !set; ++i) {
            const QString t = lines[i].trimmed();
            const QString s = sectionOf(t);
            if (!s.isNull()) {
                current = s;
                continue;
            }
            if (!same(current, e.section) || t.isEmpty() || isComment(t))
                continue;
            sectionEnd = i + 1;
            QString k, v;
            if (splitKey(lines[i], &k, &v) && same(k, e.key)) {
                lines[i] = k + '=' + e.value;
                set = true;
            }
        }
        if (set)
            continue;
        // Takes the last bare header of that name.
        if (sectionEnd < 0) {
            // The section header may stand alone, without keys.
            for (int i = 0; i < lines.size(); ++i)
                if (same(sectionOf(lines[i].trimmed()), e.section))
                    sectionEnd = i + 1;
        }
        if (sectionEnd >= 0) {
            lines.insert(sectionEnd, e.key + '=' + e.value);
        } else {
            // A blank line goes before the new section unless the file already ends in one.
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines << QString();
            lines << '[' + e.section + ']' << e.key + '=' + e.value;
        }
    }

    WholeFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        throw Failure(QStringLiteral("Error: The settings file \"%1\" cannot be written: %2")
                          .arg(where, sentence(file.errorString())));
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += (line + m_lineEnd).toUtf8();
    // The file flushes to disk before it renames the new file into place.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw Failure(QStringLiteral("Error: The settings file \"%1\" cannot be written: %2")
                          .arg(where, sentence(file.errorString())));
    // Set only after the commit, so a failed write leaves m_lines as reload() found the file.
    m_lines = lines;
}

} // namespace tolvane
