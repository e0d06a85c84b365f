// SPDX-License-Identifier: GPL-3.0-or-later
#include "consoletext.h"

#include <algorithm>
#include <map>

namespace language {

namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

bool isWide(QChar c) { return c.unicode() >= 0x80 && !platform::text::isStandIn(c.unicode()); }

bool anyWide(QStringView s) { return std::any_of(s.begin(), s.end(), isWide); }

// The editor's stand-ins are for control characters, which every page stores as themselves.
std::u16string plain(QStringView s)
{
    std::u16string out(reinterpret_cast<const char16_t*>(s.data()), std::size_t(s.size()));
    for (char16_t& c : out)
        if (platform::text::isStandIn(c))
            c = u'?';
    return out;
}

bool encode(const std::u16string& chars, const platform::text::CodePage& page, std::string& bytes)
{
    bytes.assign(chars.size() * page.maxBytesPerChar(), '\0');
    std::size_t written = 0;
    if (!page.encode(chars.data(), chars.size(), bytes.data(), &written))
        return false;
    bytes.resize(written);
    return true;
}

QString decode(const std::string& bytes, const platform::text::CodePage& page)
{
    QString out(qsizetype(bytes.size()), Qt::Uninitialized);
    out.truncate(qsizetype(page.decode(bytes.data(), bytes.size(), reinterpret_cast<char16_t*>(out.data()))));
    return out;
}

// Whether the page stores each character of the line as itself.
bool storableIn(QStringView line, const platform::text::CodePage& page)
{
    const std::u16string chars = plain(line);
    std::string bytes;
    if (!encode(chars, page, bytes))
        return false;
    const QString back = decode(bytes, page);
    return QStringView(back) == QStringView(chars.data(), qsizetype(chars.size()));
}

std::optional<ConsolePage> pageNumbered(const CodePages& pages, const std::string& number)
{
    if (number == Utf8Page)
        return ConsolePage{number, std::nullopt};
    if (pages.named)
        if (std::optional<platform::text::CodePage> table = pages.named(number))
            return ConsolePage{number, std::move(*table)};
    return std::nullopt;
}

bool same(QStringView word, const char* name) { return word.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; }

struct Span {
    int from;
    int to;
};

// The file a redirection at [from, to) sends to: up to a blank or an operator, quotes included.
int targetEnd(QStringView text, int at, int end)
{
    while (at < end && isBlank(text[at]))
        ++at;
    bool quoted = false;
    while (at < end) {
        const QChar c = text[at];
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && (isBlank(c) || c == u'&' || c == u'|' || c == u'<' || c == u'>' || c == u'(' || c == u')'))
            break;
        ++at;
    }
    return at;
}

} // namespace

QString shownAs(QStringView text, const platform::text::CodePage& document, const ConsolePage& console, bool* storable)
{
    std::string bytes;
    const bool ok = encode(plain(text), document, bytes);
    if (storable)
        *storable = ok;
    if (!ok)
        return text.toString();
    QString out = console.table ? decode(bytes, *console.table) : QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    // Bytes without a sign of their own in the console's page: kept bytes, and the controls that
    // 1252 gives 0x81 and its kin.
    for (QChar& c : out)
        if ((c.unicode() >= platform::text::KeptByteFirst && c.unicode() <= platform::text::KeptByteLast)
            || (c.unicode() >= 0x80 && c.unicode() < 0xA0))
            c = QChar(0xFFFD);
    return out;
}

ConsoleText::ConsoleText(const CodePages& pages) : m_pages(pages) { m_now = pageNumbered(m_pages, m_pages.console); }

void ConsoleText::chcp(int number, QStringView argument)
{
    if (argument.isEmpty())
        return;   // CHCP alone names the page and changes nothing
    const bool digits = std::all_of(argument.begin(), argument.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    // A page named by a variable, or one without a table here: what follows is not known.
    m_next = digits ? pageNumbered(m_pages, argument.toString().toStdString()) : std::nullopt;
    m_nextLine = number;
}

void ConsoleText::line(int number, QStringView text, const LineState& before, const LineFacts& facts,
                       std::vector<Diagnostic>& out)
{
    // cmd reads a line, or a whole parenthesised block, before it runs any of it: a CHCP counts
    // from the first line read after its command.
    if (m_next && number > m_nextLine && before.depth == 0 && before.carry == Carry::None) {
        m_now = *m_next;
        m_sinceLine = m_nextLine;
        m_next.reset();
    }
    const bool wide = anyWide(text);
    if (wide)
        m_wideLines.push_back(text);
    const bool differs = m_now && (!m_now->table || m_now->table->name() != m_pages.document->name());
    if (!(wide && differs) && !text.contains(QLatin1String("chcp"), Qt::CaseInsensitive))
        return;

    const std::vector<Token> tokens = tokensOf(text, before);
    std::vector<const Token*> operators;
    for (const Token& t : tokens)
        if (t.kind == TokenKind::Operator)
            operators.push_back(&t);
    std::sort(operators.begin(), operators.end(), [](const Token* a, const Token* b) { return a->start < b->start; });

    for (const Token& t : tokens) {
        if (t.kind != TokenKind::Command)
            continue;
        const QStringView name = text.mid(t.start, t.length);
        const bool echo = same(name, "echo"), set = same(name, "set"), title = same(name, "title");
        if (!echo && !set && !title && !same(name, "chcp"))
            continue;
        const int from = t.start + t.length;
        const auto next = std::lower_bound(operators.begin(), operators.end(), from,
                                           [](const Token* o, int at) { return o->start < at; });
        const int end = next == operators.end() ? int(text.size()) : (*next)->start;
        const bool piped = next != operators.end() && (*next)->length == 1 && text[(*next)->start] == u'|';

        // What the command leaves out of its text: redirections and their files, variables.
        std::vector<Span> left;
        bool toFile = false;
        for (const Token& r : tokens) {
            if (r.start < from || r.start >= end)
                continue;
            if (r.kind == TokenKind::Variable) {
                left.push_back({r.start, r.start + r.length});
            } else if (r.kind == TokenKind::Redirection) {
                const int target = r.toHandle >= 0 ? r.start + r.length : targetEnd(text, r.start + r.length, end);
                left.push_back({r.start, target});
                const bool output = text[r.start + (r.handle >= 0 ? 1 : 0)] == u'>';
                if (output && r.handle <= 1 && r.toHandle < 0) {
                    QStringView file = text.mid(r.start + r.length, target - r.start - r.length).trimmed();
                    if (file.endsWith(u':'))
                        file.chop(1);
                    toFile = !same(file, "con");
                }
            }
        }
        std::sort(left.begin(), left.end(), [](const Span& a, const Span& b) { return a.from < b.from; });

        if (!echo && !set && !title) {
            int a = from;
            while (a < end && isBlank(text[a]))
                ++a;
            int b = a;
            while (b < end && !isBlank(text[b]) && text[b] != u'>' && text[b] != u'<')
                ++b;
            // "2>nul": the handle's digit is no part of the page.
            if (b < end && b > a && (text[b] == u'>' || text[b] == u'<') && std::any_of(left.begin(), left.end(), [&](const Span& s) {
                    return s.from == b - 1;
                }))
                --b;
            chcp(number, text.mid(a, b - a));
            continue;
        }
        if (!differs || !wide)
            continue;
        int start = from;
        bool shows = true;
        if (echo) {
            if (piped || toFile)
                continue;   // the bytes go on as they came: a file gets the same bytes as the batch file
            if (start < end && !isBlank(text[start]))
                ++start;   // "echo." and its kin: the character after ECHO is no part of the text
        } else if (set) {
            const auto f = std::find_if(facts.sets.begin(), facts.sets.end(),
                                        [&](const SetFact& s) { return s.column >= from && s.column < end; });
            if (f == facts.sets.end() || f->equals < 0 || f->arithmetic)
                continue;
            // A variable's name is read the same way wherever it stands: only its value and a
            // prompt are text.
            start = f->equals + 1;
            shows = f->prompt;
        }
        // The words that change, each between blanks or left-out parts.
        int first = -1, last = -1;
        std::size_t nextLeft = 0;
        int k = start;
        while (k < end) {
            while (nextLeft < left.size() && left[nextLeft].to <= k)
                ++nextLeft;
            if (nextLeft < left.size() && left[nextLeft].from <= k) {
                k = left[nextLeft].to;
                continue;
            }
            if (isBlank(text[k])) {
                ++k;
                continue;
            }
            int e = k;
            const int stop = nextLeft < left.size() ? std::min(end, left[nextLeft].from) : end;
            while (e < stop && !isBlank(text[e]))
                ++e;
            const QStringView word = text.mid(k, e - k);
            if (anyWide(word)) {
                bool storable = false;
                const QString shown = shownAs(word, *m_pages.document, *m_now, &storable);
                if (storable && shown != word) {
                    if (first < 0)
                        first = k;
                    last = e;
                }
            }
            k = e;
        }
        if (first >= 0)
            report(number, text, first, last, shows, out);
    }
}

void ConsoleText::report(int number, QStringView text, int from, int to, bool shows, std::vector<Diagnostic>& out) const
{
    QString shown = shownAs(text.mid(from, to - from), *m_pages.document, *m_now);
    constexpr int Most = 40;
    if (shown.size() > Most)
        shown = shown.left(Most) + QChar(0x2026);
    const QString page = QString::fromStdString(m_now->number);
    Diagnostic d;
    d.rule = Rule::ConsoleCodePage;
    d.line = number;
    d.column = from;
    d.length = std::max(1, to - from);
    d.message = QStringLiteral("cmd %1 this as `%2`: the console reads code page %3")
                    .arg(shows ? QStringLiteral("shows") : QStringLiteral("reads"), shown, page);
    if (m_sinceLine >= 0)
        d.message += QStringLiteral(" (CHCP on line %1)").arg(m_sinceLine + 1);
    d.fix = Fix{QStringLiteral("Keep the text, saved in code page %1").arg(page), number, from, 0, QString(), page};
    out.push_back(std::move(d));
}

void ConsoleText::finish(std::vector<Diagnostic>& out) const
{
    // The fix keeps every character: offered only where the console's page stores them all.
    std::map<QString, bool> keeps;
    for (Diagnostic& d : out) {
        if (d.rule != Rule::ConsoleCodePage || !d.fix)
            continue;
        auto it = keeps.find(d.fix->codePage);
        if (it == keeps.end()) {
            const std::optional<ConsolePage> page = pageNumbered(m_pages, d.fix->codePage.toStdString());
            bool all = page && page->table;
            for (std::size_t k = 0; all && k < m_wideLines.size(); ++k)
                all = storableIn(m_wideLines[k], *page->table);
            it = keeps.emplace(d.fix->codePage, all).first;
        }
        if (!it->second)
            d.fix.reset();
    }
}

} // namespace language
