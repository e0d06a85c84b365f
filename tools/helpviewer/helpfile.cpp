#include "helpfile.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>

namespace helpfile {

namespace {

const QString Signature = QStringLiteral("QUILLAN HELP 1");

QString problem(int line, const QString& text) { return QStringLiteral("line %1: %2").arg(line).arg(text); }

// "{{102|Open}}": the number and the text shown.
const QRegularExpression& linkPattern()
{
    static const QRegularExpression re(QStringLiteral("\\{\\{(\\d+)\\|([^}]*)\\}\\}"));
    return re;
}

QString inlineHtml(const QString& text)
{
    QString out;
    qsizetype at = 0;
    auto it = linkPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(at, m.capturedStart() - at).toHtmlEscaped();
        out += QStringLiteral("<a href=\"topic:%1\">%2</a>").arg(m.captured(1), m.captured(2).toHtmlEscaped());
        at = m.capturedEnd();
    }
    out += text.mid(at).toHtmlEscaped();
    return out;
}

QString inlinePlain(const QString& text)
{
    QString out = text;
    out.replace(linkPattern(), QStringLiteral("\\2"));
    return out;
}

} // namespace

const Topic* HelpFile::topic(int id) const
{
    auto it = topics.constFind(id);
    return it == topics.constEnd() ? nullptr : &it.value();
}

int HelpFile::findKeyword(const QString& text) const
{
    const QString key = text.trimmed();
    auto it = std::lower_bound(index.begin(), index.end(), key, [](const Keyword& k, const QString& t) {
        return QString::compare(k.text, t, Qt::CaseInsensitive) < 0;
    });
    return it == index.end() ? -1 : int(it - index.begin());
}

HelpFile parse(const QString& text)
{
    HelpFile file;
    const QStringList lines = text.split(u'\n');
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

        if (line.startsWith(QLatin1String("@topic"))) {
            inHeader = false;
            const QString rest = line.mid(6).trimmed();
            const qsizetype blank = rest.indexOf(u' ');
            bool ok = false;
            const int id = rest.left(blank < 0 ? rest.size() : blank).toInt(&ok);
            const QString title = blank < 0 ? QString() : rest.mid(blank + 1).trimmed();
            current = nullptr;
            if (!ok || id <= 0) {
                file.problems << problem(number, QStringLiteral("a topic needs a positive number"));
                continue;
            }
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
                if (entry.text.isEmpty())
                    entry.text = word;
                if (std::find(entry.topics.begin(), entry.topics.end(), current->id) == entry.topics.end())
                    entry.topics.push_back(current->id);
            }
            continue;
        }
        if (line.startsWith(u'@')) {
            file.problems << problem(number, QStringLiteral("unknown directive \"%1\"").arg(line.section(u' ', 0, 0)));
            continue;
        }
        current->body << line;
    }

    if (!signed_)
        file.problems << problem(1, QStringLiteral("the file is empty"));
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
    if (file.contents && !file.topics.contains(file.contents))
        file.problems << QStringLiteral("the contents topic %1 is missing").arg(file.contents);

    for (const Keyword& k : index)
        file.index.push_back(k);
    std::sort(file.index.begin(), file.index.end(), [](const Keyword& a, const Keyword& b) {
        return QString::compare(a.text, b.text, Qt::CaseInsensitive) < 0;
    });
    return file;
}

bool load(const QString& path, HelpFile& out, QString& error)
{
    QFile f(path);
    if (path.isEmpty()) {
        error = QStringLiteral("No help file was named.");
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot open the help file \"%1\": %2.").arg(path, f.errorString());
        return false;
    }
    out = parse(QString::fromUtf8(f.readAll()));
    if (out.topics.isEmpty()) {
        error = QStringLiteral("\"%1\" is not a help file this viewer can read%2")
                    .arg(path, out.problems.isEmpty() ? QStringLiteral(".") : QStringLiteral(" (") + out.problems.first() + u')');
        return false;
    }
    return true;
}

QString bodyHtml(const Topic& topic)
{
    QString html;
    QString paragraph;
    bool inList = false;
    QStringList pre;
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
            flushList();
            if (!paragraph.isEmpty())
                paragraph += u' ';
            paragraph += inlineHtml(line.trimmed());
        }
    }
    flushPre();
    flushParagraph();
    flushList();
    return html;
}

QString plainText(const Topic& topic)
{
    QStringList out;
    for (const QString& line : topic.body)
        out << inlinePlain(line);
    return out.join(u'\n');
}

} // namespace helpfile
