// SPDX-License-Identifier: GPL-3.0-or-later
#include "recovery.h"

#include "editor/editortext.h"
#include "platform/codepage.h"
#include "platform/filesystem.h"
#include "platform/privatefiles.h"

#include <QList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <utility>

namespace editor::recovery {

namespace {

// The line break is part of the match, so a first line that only begins alike, such as one ending
// in 12, is refused.
const QByteArray Magic = QByteArrayLiteral("QUILLAN-RECOVERY 1\n");
// An array rather than a pointer, because waitingFiles() takes the suffix's length from sizeof.
constexpr char Suffix[] = ".qrec";
constexpr char LockSuffix[] = ".lock";

// Passing an earlier result as hash continues the sum, so hashing the header and then the body
// gives the same value as hashing both in one piece, without joining them.
quint64 fnv1a(const char* data, qsizetype size, quint64 hash = 0xcbf29ce484222325ull)
{
    for (qsizetype i = 0; i < size; ++i) {
        hash ^= quint8(data[i]);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

const char* formWord(editor::Form form)
{
    switch (form) {
    case editor::Form::None: return "none";
    case editor::Form::CrLf: return "crlf";
    case editor::Form::Cr: return "cr";
    case editor::Form::LfInside: return "lf";
    case editor::Form::Mixed: return "mixed";
    }
    return "crlf";
}

// Searches through formWord() itself, so reading and writing cannot disagree about a word. A new
// form must be added to this list as well as to the switch there.
std::optional<editor::Form> formOf(const QByteArray& word)
{
    for (editor::Form f : {editor::Form::None, editor::Form::CrLf, editor::Form::Cr,
                             editor::Form::LfInside, editor::Form::Mixed})
        if (word == formWord(f))
            return f;
    return std::nullopt;
}

bool hasLoneSurrogate(const QString& text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 == n || !text.at(i + 1).isLowSurrogate())
                return true;
            // Steps over the low half of a valid pair, which would otherwise be taken for a lone
            // one on the next turn.
            ++i;
        } else if (c.isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

// The low byte goes first whatever the machine's own byte order: U+20AC becomes AC 20.
QByteArray utf16le(const QString& text)
{
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    char* o = out.data();
    for (QChar c : text) {
        *o++ = char(c.unicode() & 0xFF);
        *o++ = char(c.unicode() >> 8);
    }
    return out;
}

QString fromUtf16le(const QByteArray& bytes)
{
    QString out(bytes.size() / 2, Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        *o++ = char16_t(quint8(bytes[i]) | (quint8(bytes[i + 1]) << 8));
    return out;
}

// One header line "<word> <value>" at pos, its value returned and pos moved past it.
std::optional<QByteArray> field(const QByteArray& bytes, qsizetype& pos, const char* word)
{
    const QByteArray lead = QByteArray(word) + ' ';
    // On a mismatch pos stays where it was. For the word "body", the line "body utf-8 12" gives
    // "utf-8 12" and leaves pos at the start of the next line.
    if (bytes.size() - pos < lead.size() || QByteArrayView(bytes.constData() + pos, lead.size()) != lead)
        return std::nullopt;
    const qsizetype end = bytes.indexOf('\n', pos);
    if (end < 0)
        return std::nullopt;
    QByteArray value = bytes.mid(pos + lead.size(), end - pos - lead.size());
    pos = end + 1;
    return value;
}

// A count written in decimal digits; -1 for anything else.
qsizetype number(const QByteArray& text)
{
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    // toLongLong() also accepts a sign or leading spaces; the test of the first character refuses
    // forms such as "+5".
    return ok && n >= 0 && !text.isEmpty() && text.front() >= '0' && text.front() <= '9' ? qsizetype(n) : -1;
}

} // namespace

QByteArray encode(const State& state, const platform::CodePage& page)
{
    QByteArray body;
    const char* encoding = "codepage";
    // A page may encode without complaint and still give other characters back, so its bytes are
    // used only if decoding them restores the text exactly.
    if (!page.encode(state.text, body) || page.decode(body) != state.text) {
        const bool utf8 = !hasLoneSurrogate(state.text);
        encoding = utf8 ? "utf-8" : "utf-16le";
        body = utf8 ? state.text.toUtf8() : utf16le(state.text);
    }
    const QByteArray name = state.fileName.toUtf8();
    QByteArray out;
    out.reserve(body.size() + name.size() + 256);
    out += Magic;
    // The size counts UTF-8 bytes, not characters, and comes before the name, so a line break
    // inside the name cannot end the field early.
    out += "name " + QByteArray::number(name.size()) + '\n' + name + '\n';
    out += "codepage " + state.codePageNumber.toUtf8() + '\n';
    out += "converter " + page.name().toUtf8() + '\n';
    out += QByteArray("lineends ") + formWord(state.lineEnds) + '\n';
    out += QByteArray("body ") + encoding + ' ' + QByteArray::number(body.size()) + '\n';
    // Covers all that out holds so far and then the body. A header line added below this point
    // would escape the checksum, and decode() expects the sum to end just before the checksum
    // line.
    const quint64 sum = fnv1a(body.constData(), body.size(), fnv1a(out.constData(), out.size()));
    // The number is written without leading zeros, so it is filled up to 16 digits: ab becomes
    // fourteen zeros and ab. The second line break is the empty line before the body.
    out += "checksum " + QByteArray::number(sum, 16).rightJustified(16, '0') + "\n\n";
    out += body;
    return out;
}

std::optional<State> decode(const QByteArray& bytes, QString& why)
{
    const auto fail = [&why](const char* cause) {
        why = QString::fromLatin1(cause);
        return std::nullopt;
    };
    if (!bytes.startsWith(Magic))
        return fail("it is not a recovery file of this program");
    qsizetype pos = Magic.size();
    State state;
    const std::optional<QByteArray> nameSize = field(bytes, pos, "name");
    const qsizetype n = nameSize ? number(*nameSize) : -1;
    // The name must be followed by a line break inside the data; the range is tested before that
    // byte is looked at.
    if (n < 0 || n >= bytes.size() - pos || bytes.at(pos + n) != '\n')
        return fail("its header is damaged");
    state.fileName = QString::fromUtf8(bytes.constData() + pos, n);
    pos += n + 1;
    const std::optional<QByteArray> number_ = field(bytes, pos, "codepage");
    // Each field is read only if the one before it was found, so a present checksum proves that
    // all the fields are there and can be dereferenced below.
    const std::optional<QByteArray> converter = number_ ? field(bytes, pos, "converter") : std::nullopt;
    const std::optional<QByteArray> ends = converter ? field(bytes, pos, "lineends") : std::nullopt;
    const std::optional<QByteArray> body = ends ? field(bytes, pos, "body") : std::nullopt;
    // Taken before the checksum line is read, because the sum covers the header only up to here.
    const qsizetype headerEnd = pos;
    const std::optional<QByteArray> sum = body ? field(bytes, pos, "checksum") : std::nullopt;
    const std::optional<editor::Form> form = ends ? formOf(*ends) : std::nullopt;
    const QList<QByteArray> bodyWords = body ? body->split(' ') : QList<QByteArray>();
    const qsizetype length = bodyWords.size() == 2 ? number(bodyWords.at(1)) : -1;
    if (!sum || !form || length < 0 || pos >= bytes.size() || bytes.at(pos) != '\n')
        return fail("its header is damaged");
    ++pos;
    // The length must match exactly, so trailing bytes are refused just as a shortened body is.
    if (bytes.size() - pos != length)
        return fail("it is cut short or has bytes added");
    const quint64 expected = fnv1a(bytes.constData() + pos, length, fnv1a(bytes.constData(), headerEnd));
    // Compared as text in the form encode() writes: lower-case digits, filled up to 16.
    if (QByteArray::number(expected, 16).rightJustified(16, '0') != *sum)
        return fail("its checksum does not match: it was changed or damaged");
    const QByteArray content = bytes.mid(pos);
    state.codePageNumber = QString::fromUtf8(*number_);
    state.codePageName = QString::fromUtf8(*converter);
    state.lineEnds = *form;
    // The encoding word is examined only after the checksum has matched, so an unknown one here
    // was written that way, not damaged later.
    const QByteArray& encoding = bodyWords.at(0);
    if (encoding == "codepage")
        state.text = platform::CodePage(state.codePageName).decode(content);
    else if (encoding == "utf-8")
        state.text = QString::fromUtf8(content);
    else if (encoding == "utf-16le" && content.size() % 2 == 0)
        state.text = fromUtf16le(content);
    else
        return fail("its text is in a form this program does not know");
    return state;
}

// ---------------------------------------------------------------- the writer

struct Writer::Job {
    State state;
    platform::CodePage page;
    Form form;
};

// m_thread is declared last in the class, so the mutex, the conditions and the flags exist before
// run() starts using them. Members added later belong above it.
Writer::Writer(std::string folder) : m_folder(std::move(folder)), m_thread([this] { run(); }) {}

// The thread finishes a queued write or removal before it ends. The recovery file itself stays
// unless remove() was called, so a later start can offer it.
Writer::~Writer()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void Writer::save(State state, const platform::CodePage& page, Form form)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Replacing the pointer drops an older state not yet taken up. A removal already asked for
        // stays set, and run() carries it out before this write.
        m_pending = std::make_unique<Job>(Job{std::move(state), page, form});
    }
    m_wake.notify_all();
}

void Writer::remove()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.reset();
        m_removePending = true;
    }
    m_wake.notify_all();
}

void Writer::flush()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The queue alone would not do: a job being written has already left m_pending, and only
    // m_busy still tells of it.
    m_idle.wait(lock, [this] { return !m_busy && !m_pending && !m_removePending; });
}

QString Writer::takeSpare()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_spare, QString());
}

std::string Writer::path() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_path;
}

std::string Writer::lastError() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

int Writer::writes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_writes;
}

void Writer::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // The condition is tested before sleeping, so work queued before the thread reached this
        // point is not missed.
        m_wake.wait(lock, [this] { return m_stop || m_pending || m_removePending; });
        // A removal asked for after a state drops that state; one asked for before is done first.
        if (m_removePending) {
            m_removePending = false;
            m_busy = true;
            // The mutex is released during the file work, so save() and remove() need not wait for
            // the disk. m_busy was set beforehand, so flush() sees no idle moment in between.
            lock.unlock();
            removeFile();
            lock.lock();
        } else if (m_pending) {
            std::unique_ptr<Job> job = std::move(m_pending);
            m_busy = true;
            lock.unlock();
            write(std::move(*job));
            lock.lock();
        } else if (m_stop) {
            // Tested last, so that stopping happens only once nothing is queued.
            return;
        }
        m_busy = false;
        m_idle.notify_all();
    }
}

// Runs on the writer's thread. m_stem and m_lock are used only there, by this method and
// removeFile(), and so need no mutex; what other threads read is changed under the lock at the
// end.
void Writer::write(Job job)
{
    QString raw;
    if (job.form == Form::Widget) {
        raw = std::move(job.state.text);
        job.state.text = editor::fromWidget(raw);
    }
    const QByteArray bytes = encode(job.state, job.page);
    // The text is encoded by now, and dropping it frees its memory before the slower file work.
    job.state.text.clear();
    std::string error;
    // An empty stem means the first write, the first after a removal, or an earlier attempt that
    // got no folder or lock; the last is thus tried again with each write.
    if (m_stem.empty() && platform::makeOwnerOnlyFolder(m_folder, error)) {
        const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
        char name[96];
        // The milliseconds are filled up to 14 digits so that names sort by time as plain text:
        // 1700000000000 is written as 01700000000000.
        std::snprintf(name, sizeof name, "%c%014lld-%llu-%08x", '/', static_cast<long long>(now),
                      static_cast<unsigned long long>(platform::currentProcessId()), unsigned(std::random_device()()));
#ifdef _WIN32
        name[0] = '\\';
#endif
        const std::string stem = m_folder + name;
        auto lock = std::make_unique<platform::FileLock>();
        if (lock->acquire(stem + LockSuffix, error)) {
            // The stem is adopted only with its lock held, so the recovery file never appears
            // before the lock that marks it as in use.
            m_lock = std::move(lock);
            m_stem = stem;
        }
    }
    const bool ok = !m_stem.empty()
        && platform::writeOwnerOnlyFile(m_stem + Suffix, std::string(bytes.constData(), std::size_t(bytes.size())), error);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Handed over even when the write failed, since only the text's memory is of use; a text in
    // the editor form leaves this empty.
    m_spare = std::move(raw);
    if (ok) {
        // Set only on success: after a failed write the path still names the last file that was
        // written.
        m_path = m_stem + Suffix;
        m_error.clear();
        ++m_writes;
    } else {
        m_error = error.empty() ? std::string("the recovery file could not be written") : error;
    }
}

void Writer::removeFile()
{
    if (!m_stem.empty()) {
        // The file goes before its lock; the other way round, another editor could find it
        // unlocked for a moment and offer it.
        platform::removeOwnFile(m_stem + Suffix);
        m_lock.reset();   // removes the lock file
        // With the stem empty, the next write takes a new name and a new lock.
        m_stem.clear();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_path.clear();
    m_spare = QString();
}

// ---------------------------------------------------------------- the files that wait

std::vector<Waiting> waitingFiles(const std::string& folder, const std::string& except)
{
#ifdef _WIN32
    const char separator = '\\';
#else
    const char separator = '/';
#endif
    std::vector<Waiting> found;
    if (folder.empty())
        return found;
    for (const std::string& name : platform::filesEndingIn(folder, Suffix)) {
        const std::string path = folder + separator + name;
        // sizeof counts the closing null, so 5 characters are cut off: a.qrec leads to a.lock.
        const std::string lockPath = path.substr(0, path.size() - (sizeof Suffix - 1)) + LockSuffix;
        if (path == except || platform::FileLock::isHeld(lockPath))
            continue;
        found.push_back({path, lockPath});
    }
    // The names begin with the time their writer started.
    std::sort(found.begin(), found.end(), [](const Waiting& a, const Waiting& b) { return a.path > b.path; });
    return found;
}

// A failure leaves the file in place, as the message says. Removing it, even after success, is
// left to a call of discard().
std::optional<State> read(platform::FileSystem& files, const Waiting& file, QString& message)
{
    std::string bytes, error;
    if (!files.readFile(file.path, bytes, error)) {
        message = QStringLiteral("The recovery file %1 could not be read: %2. It is kept.")
                      .arg(QString::fromStdString(file.path), QString::fromStdString(error));
        return std::nullopt;
    }
    QString why;
    std::optional<State> state = decode(QByteArray::fromStdString(bytes), why);
    if (!state)
        message = QStringLiteral("The recovery file %1 cannot be used: %2. It is kept.")
                      .arg(QString::fromStdString(file.path), why);
    return state;
}

void discard(const Waiting& file)
{
    // The recovery file goes first: a lock file left alone is never listed, as waitingFiles()
    // looks for the recovery suffix only.
    platform::removeOwnFile(file.path);
    platform::removeOwnFile(file.lockPath);
}

} // namespace editor::recovery
