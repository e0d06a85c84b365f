// SPDX-License-Identifier: GPL-3.0-or-later
#include "helpfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace help {

namespace {

// Compared with the first line that is not blank, after trimming, so blank lines before it and
// blanks around it do no harm.
const QString Signature = QStringLiteral("QUILLAN HELP 1");

QString problem(int line, const QString& text) { return QStringLiteral("line %1: %2").arg(line).arg(text); }

// "{{102|Open}}": the number and the text shown.
const QRegularExpression& linkPattern()
{
    // Group 1 is the number, group 2 the shown text, which may be empty but cannot hold a closing
    // brace. Text that does not match, such as "{{x|Open}}", stays ordinary text.
    static const QRegularExpression re(QStringLiteral("\\{\\{(\\d+)\\|([^}]*)\\}\\}"));
    return re;
}

// Escapes the text between the links and the shown text of each link separately, so that the
// anchors put in here are not escaped themselves.
QString inlineHtml(const QString& text)
{
    QString out;
    qsizetype at = 0;
    auto it = linkPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(at, m.capturedStart() - at).toHtmlEscaped();
        // Both values go into one arg call, so a "%1" or "%2" in the shown text is not taken for a
        // place to fill.
        out += QStringLiteral("<a href=\"topic:%1\">%2</a>").arg(m.captured(1), m.captured(2).toHtmlEscaped());
        at = m.capturedEnd();
    }
    out += text.mid(at).toHtmlEscaped();
    return out;
}

// Keeps only the second group of each link: "see {{102|Open}}" becomes "see Open".
QString inlinePlain(const QString& text)
{
    QString out = text;
    out.replace(linkPattern(), QStringLiteral("\\2"));
    return out;
}

} // namespace

// The pointer leads into this object's own topics: it holds only while they are left unchanged and
// the object lives. Null when there is no such topic.
const Topic* HelpFile::topic(int id) const
{
    auto it = topics.constFind(id);
    return it == topics.constEnd() ? nullptr : &it.value();
}

// Gives the position of the first keyword not before the text, which need not be equal to it. With
// Copy, Open and Print in the index, "f" gives 1 (Open) and "z" gives -1. The binary search relies
// on the order in which parse sorts the index.
int HelpFile::findKeyword(const QString& text) const
{
    const QString key = text.trimmed();
    auto it = std::lower_bound(index.begin(), index.end(), key, [](const Keyword& k, const QString& t) {
        return QString::compare(k.text, t, Qt::CaseInsensitive) < 0;
    });
    return it == index.end() ? -1 : int(it - index.begin());
}

// Reads signature, header lines and topics in that order. Only a wrong signature ends the reading;
// other problems are collected and the rest is still read, so a result with problems can hold
// usable topics.
HelpFile parse(const QString& text)
{
    HelpFile file;
    const QStringList lines = text.split(u'\n');
    // The topic that keyword and body lines go to; null while the lines of a rejected topic are
    // passed over.
    Topic* current = nullptr;
    bool signed_ = false;
    bool inHeader = true;
    QMap<QString, Keyword> index;   // upper-cased key

    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        const int number = i + 1;

        if (!signed_) {
            if (line.trimmed().isEmpty())
                continue;
            if (line.trimmed() != Signature) {
                file.problems << problem(number, QStringLiteral("the file does not begin with \"%1\"").arg(Signature));
                return file;
            }
            signed_ = true;
            continue;
        }

        // For "@topic 102 Opening a file" the rest is "102 Opening a file": the first blank is at
        // 3, the id is 102 and what follows is the title.
        if (line.startsWith(QLatin1String("@topic"))) {
            inHeader = false;
            const QString rest = line.mid(6).trimmed();
            const qsizetype blank = rest.indexOf(u' ');
            bool ok = false;
            const int id = rest.left(blank < 0 ? rest.size() : blank).toInt(&ok);
            const QString title = blank < 0 ? QString() : rest.mid(blank + 1).trimmed();
            // Cleared before the checks, or the body of a rejected topic would be added to the
            // topic before it.
            current = nullptr;
            if (!ok || id <= 0) {
                file.problems << problem(number, QStringLiteral("a topic needs a positive number"));
                continue;
            }
            // A missing title is only reported; the topic is still taken in.
            if (title.isEmpty())
                file.problems << problem(number, QStringLiteral("topic %1 has no title").arg(id));
            if (file.topics.contains(id)) {
                file.problems << problem(number, QStringLiteral("topic %1 is written twice; the first one counts").arg(id));
                continue;
            }
            Topic t;
            t.id = id;
            t.title = title;
            t.line = number;
            current = &file.topics.insert(id, t).value();
            continue;
        }

        if (inHeader) {
            const QString trimmed = line.trimmed();
            if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
                continue;
            // Only the first colon divides, so "Title: Files: an introduction" keeps its second
            // colon in the value.
            const qsizetype colon = trimmed.indexOf(u':');
            const QString name = trimmed.left(colon).trimmed().toLower();
            const QString value = colon < 0 ? QString() : trimmed.mid(colon + 1).trimmed();
            if (colon < 0)
                file.problems << problem(number, QStringLiteral("a header line reads \"Name: value\""));
            else if (name == QLatin1String("title"))
                file.title = value;
            else if (name == QLatin1String("contents"))
                file.contents = value.toInt();
            else
                file.problems << problem(number, QStringLiteral("unknown header \"%1\"").arg(name));
            continue;
        }

        if (!current)
            continue;   // the body of a topic already reported as wrong
        if (line.startsWith(QLatin1String("@keywords"))) {
            for (const QString& k : line.mid(9).split(u';')) {
                const QString word = k.trimmed();
                if (word.isEmpty())
                    continue;
                current->keywords << word;
                Keyword& entry = index[word.toUpper()];
                // The first spelling met is the one shown; "open" after "Open" adds its topic to
                // the same entry.
                if (entry.text.isEmpty())
                    entry.text = word;
                // A topic that names a keyword twice is listed under it once.
                if (std::find(entry.topics.begin(), entry.topics.end(), current->id) == entry.topics.end())
                    entry.topics.push_back(current->id);
            }
            continue;
        }
        if (line.startsWith(u'@')) {
            file.problems << problem(number, QStringLiteral("unknown directive \"%1\"").arg(line.section(u' ', 0, 0)));
            continue;
        }
        // Kept with its leading blanks, since bodyHtml tells preformatted lines by them.
        current->body << line;
    }

    if (!signed_)
        file.problems << problem(1, QStringLiteral("the file is empty"));
    // Done only when all topics are known, as a link may lead to a topic further down. Blank lines
    // are dropped at both ends of a body; those inside stay, because they separate paragraphs.
    for (Topic& t : file.topics) {
        while (!t.body.isEmpty() && t.body.last().trimmed().isEmpty())
            t.body.removeLast();
        while (!t.body.isEmpty() && t.body.first().trimmed().isEmpty())
            t.body.removeFirst();
        for (const QString& l : t.body) {
            auto it = linkPattern().globalMatch(l);
            while (it.hasNext()) {
                const int target = it.next().captured(1).toInt();
                if (!file.topics.contains(target))
                    file.problems << QStringLiteral("topic %1 links to topic %2, which is missing").arg(t.id).arg(target);
            }
        }
    }
    // 0 stands for no contents topic; a value that is not a number also becomes 0 through toInt.
    if (file.contents && !file.topics.contains(file.contents))
        file.problems << QStringLiteral("the contents topic %1 is missing").arg(file.contents);

    for (const Keyword& k : index)
        file.index.push_back(k);
    // Must be the same comparison as in findKeyword. The map's order by upper-cased text can
    // differ from it, for example for "_", which lies between the upper and lower case letters.
    std::sort(file.index.begin(), file.index.end(), [](const Keyword& a, const Keyword& b) {
        return QString::compare(a.text, b.text, Qt::CaseInsensitive) < 0;
    });
    return file;
}

namespace {

QString cannotOpen(const QString& path, const QString& cause)
{
    return QStringLiteral("Cannot open the help file \"%1\": %2.").arg(path, cause);
}

QString tooLarge(const QString& path, qint64 size)
{
    return QStringLiteral("The help file \"%1\" holds %2 bytes, more than the %3 MB a help file may have, so it "
                          "is not read.")
        .arg(path)
        .arg(size)
        .arg(MaxFileSize / (1024 * 1024));
}

const QString NotAFile = QStringLiteral("it is not an ordinary file");

} // namespace

// On failure bytes is empty and error holds the full message. On Unix the kind and size are asked
// of the open descriptor, not of the path, so they belong to the very file that is read.
bool readFile(const QString& path, QByteArray& bytes, QString& error)
{
    bytes.clear();
    QFile f;
#ifdef Q_OS_UNIX
    // Not blocking on the open: a pipe would wait for a writer that never comes.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = cannotOpen(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool folder = S_ISDIR(st.st_mode);
        ::close(fd);
        error = cannotOpen(path, folder ? QStringLiteral("it is a folder") : NotAFile);
        return false;
    }
    if (st.st_size > MaxFileSize) {
        ::close(fd);
        error = tooLarge(path, qint64(st.st_size));
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // From here f owns the descriptor and closes it on every return; only when this open fails
    // must it be closed by hand.
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error = cannotOpen(path, f.errorString());
        return false;
    }
#else
    const QFileInfo info(path);
    // A missing file passes this check, so that the open below reports the cause.
    if (info.exists() && !info.isFile()) {
        error = cannotOpen(path, info.isDir() ? QStringLiteral("it is a folder") : NotAFile);
        return false;
    }
    if (info.size() > MaxFileSize) {
        error = tooLarge(path, info.size());
        return false;
    }
    f.setFileName(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = cannotOpen(path, f.errorString());
        return false;
    }
#endif
    // A file that grows while it is read stops at the bound all the same.
    bytes = f.read(MaxFileSize + 1);
    // One byte more than allowed was asked for: a file of exactly MaxFileSize bytes passes, and a
    // single byte beyond shows that there is more.
    if (bytes.size() > MaxFileSize) {
        bytes.clear();
        error = tooLarge(path, MaxFileSize + 1);
        return false;
    }
    // A failed read may still have delivered some bytes, which must not pass for the whole file.
    if (f.error() != QFileDevice::NoError) {
        bytes.clear();
        error = cannotOpen(path, f.errorString());
        return false;
    }
    return true;
}

bool liesIn(const QString& path, const QStringList& folders)
{
    const QFileInfo info(path);
    if (path.isEmpty() || info.isRelative())
        return false;
    // Links resolved, so that neither a link nor ".." leads out of the folders.
    QString where = info.canonicalFilePath();
    // A file that does not exist has no canonical path, so its folder is resolved instead and the
    // name added; that folder must exist.
    if (where.isEmpty()) {
        const QString folder = QDir(info.absolutePath()).canonicalPath();
        if (folder.isEmpty())
            return false;
        where = folder + u'/' + info.fileName();
    }
    for (const QString& f : folders) {
        QString folder = QDir(f).canonicalPath();
        // Without this, a missing folder would become "/" below, with which every absolute Unix
        // path begins.
        if (folder.isEmpty())
            continue;
        // With the slash, "/usr/help" does not take in "/usr/helpers/a".
        if (!folder.endsWith(u'/'))
            folder += u'/';
#ifdef Q_OS_WIN
        const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
        const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
        if (where.startsWith(folder, cs))
            return true;
    }
    return false;
}

// When the file cannot be read, out keeps its former content; once read, out is replaced, even if
// no topic was found. Problems alone do not make it fail while there is at least one topic.
bool load(const QString& path, HelpFile& out, QString& error)
{
    if (path.isEmpty()) {
        error = QStringLiteral("No help file was named.");
        return false;
    }
    QByteArray bytes;
    if (!readFile(path, bytes, error))
        return false;
    out = parse(QString::fromUtf8(bytes));
    if (out.topics.isEmpty()) {
        error = QStringLiteral("\"%1\" is not a help file this viewer can read%2")
                    .arg(path, out.problems.isEmpty() ? QStringLiteral(".") : QStringLiteral(" (") + out.problems.first() + u')');
        return false;
    }
    return true;
}

// At most one of paragraph, list and preformatted block is open at a time: each kind of line first
// closes the others, which keeps the output in the order of the body.
QString bodyHtml(const Topic& topic)
{
    QString html;
    QString paragraph;
    bool inList = false;
    QStringList pre;
    // The paragraph is already HTML from inlineHtml and must not be escaped again, unlike the
    // preformatted lines, which are collected raw.
    auto flushParagraph = [&] {
        if (!paragraph.isEmpty())
            html += QStringLiteral("<p>") + paragraph + QStringLiteral("</p>");
        paragraph.clear();
    };
    auto flushList = [&] {
        if (inList)
            html += QStringLiteral("</ul>");
        inList = false;
    };
    auto flushPre = [&] {
        if (!pre.isEmpty())
            html += QStringLiteral("<pre>") + pre.join(u'\n').toHtmlEscaped() + QStringLiteral("</pre>");
        pre.clear();
    };
    for (const QString& line : topic.body) {
        // Two blanks are the mark and are cut off; further ones stay, so four leave two. Links are
        // not turned into anchors here, and a blank line ends the block.
        if (line.startsWith(QLatin1String("  ")) && !line.trimmed().isEmpty()) {
            flushParagraph();
            flushList();
            pre << line.mid(2);
            continue;
        }
        flushPre();
        if (line.trimmed().isEmpty()) {
            flushParagraph();
            flushList();
        } else if (line.startsWith(QLatin1String("* "))) {
            flushParagraph();
            if (!inList)
                html += QStringLiteral("<ul>");
            inList = true;
            html += QStringLiteral("<li>") + inlineHtml(line.mid(2).trimmed()) + QStringLiteral("</li>");
        } else {
            // A plain line after a list item ends the list; it does not continue the item.
            flushList();
            if (!paragraph.isEmpty())
                paragraph += u' ';
            paragraph += inlineHtml(line.trimmed());
        }
    }
    // Closes whatever the last line left open; a body need not end with a blank line.
    flushPre();
    flushParagraph();
    flushList();
    return html;
}

// List marks and indentation stay. Links are reduced to their text in preformatted lines too,
// where bodyHtml shows the braces.
QString plainText(const Topic& topic)
{
    QStringList out;
    for (const QString& line : topic.body)
        out << inlinePlain(line);
    return out.join(u'\n');
}

} // namespace help
