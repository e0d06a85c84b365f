// SPDX-License-Identifier: GPL-3.0-or-later
// The help viewer: its windows driven in this process, and the program itself started for
// real through the help viewer backend, talked to over its socket.
#include "platform/helpchannel.h"
#include "tools/helpviewer/viewer.h"

#include <QFileSystemWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListWidget>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace channel = platform::helpchannel;

namespace {

// Tests the help viewer at two levels. Some tests hand requests straight to a viewer object in
// this process and look at its windows; others start the real program in a private folder, send it
// commands over its local socket and read its state back as JSON. Both kinds use the same request
// form, whose encoding and folder rules have tests of their own. A started viewer announces itself
// by a ready file holding its process id, and that id is later used to wait for its end or to stop
// it after a failed test.
const QString HelpFile = QStringLiteral(QUILLAN_BIN_DIR "/Quillan.Hlp");
const std::string ViewerProgram = QUILLAN_BIN_DIR "/quillan-help";

// Carries this test's own process id, so the viewer sees a program that is still running. Window
// 77 is also the one the started viewer's first command names.
channel::Request request(unsigned command, quint64 data, const QString& file = HelpFile)
{
    channel::Request r;
    r.pid = ::getpid();
    r.window = 77;
    r.command = command;
    r.data = data;
    r.file = file;
    return r;
}

// A viewer in this process, which reads the help files beside the built programs as the
// viewer program reads those beside itself.
struct ViewerHere : help::Viewer {
    // A plain viewer has no such folder and refuses the file, as onlyHelpFilesFromItsFolders()
    // shows.
    ViewerHere() { allowHelpFolder(QStringLiteral(QUILLAN_BIN_DIR)); }
};

// A viewer program started by the backend in a private folder of the test's.
struct RunningViewer {
    QTemporaryDir tmp;
    // Members are initialised in the order they are declared, so this must stay after tmp and
    // before client. The constructor that takes a chosen folder replaces this value, and client
    // then gets that one.
    std::string folder = (tmp.path() + QStringLiteral("/help")).toStdString();
    platform::HelpChannelViewer client{ViewerProgram, folder};
    // Stays 0 until start() has read the ready file; the destructor leaves such a viewer alone.
    qint64 pid = 0;

    RunningViewer() = default;
    // In a folder chosen elsewhere.
    explicit RunningViewer(std::string chosen) : folder(std::move(chosen)) {}

    ~RunningViewer()
    {
        // Ours, by its id, should a test have failed before it quit.
        if (pid <= 0)
            return;
        // Zero means our child is still running, and the id itself means it had ended and is
        // reaped by this call. With ECHILD it is not our child, so signal 0 asks whether the
        // process exists at all before it is told to stop.
        const pid_t ours = ::waitpid(pid_t(pid), nullptr, WNOHANG);
        if (ours == 0 || (ours < 0 && errno == ECHILD && ::kill(pid_t(pid), 0) == 0)) {
            ::kill(pid_t(pid), SIGTERM);
            // Only a child can be waited for, and the wait keeps it from using the folder while
            // that is being removed.
            if (ours == 0)
                ::waitpid(pid_t(pid), nullptr, 0);
        }
    }
    QString path(const std::string& p) const { return QString::fromStdString(p); }

    // Starts the viewer with its first command and returns once it listens.
    bool start(unsigned command, quint64 data)
    {
        std::string error;
        // The folder has to exist before the watcher is made, since Qt cannot watch a path that is
        // not there.
        if (!channel::preparePrivateFolder(folder, error))
            return false;
        // Watching begins before the command goes out, so the ready file cannot appear unnoticed
        // between the two.
        QFileSystemWatcher watcher({QString::fromStdString(folder)});
        client.winHelp(77, HelpFile.toStdString(), command, data);
        const QString ready = path(channel::readyPath(folder));
        while (!QFile::exists(ready)) {
            // Any change in the folder wakes this, the socket's arrival as well, so the loop looks
            // for the ready file again each time. The twenty seconds count from one change to the
            // next, not for the whole start.
            QSignalSpy changed(&watcher, &QFileSystemWatcher::directoryChanged);
            if (!changed.wait(20000))
                return false;
        }
        QFile f(ready);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        // Text that is not a number gives 0, which counts as a failed start.
        pid = f.readAll().trimmed().toLongLong();
        return pid > 0;
    }

    // The parent owns the socket even when the connection fails and null is returned, so callers
    // need not delete it.
    QLocalSocket* connect(QObject* parent)
    {
        auto* s = new QLocalSocket(parent);
        s->connectToServer(path(channel::socketPath(folder)));
        return s->waitForConnected(5000) ? s : nullptr;
    }

    // What the viewer shows now. A fresh connection each time: the viewer reads connections
    // in the order they come, so every request sent before has been dealt with.
    QJsonObject state()
    {
        // Destroys the socket on every way out, which also closes the connection.
        QObject scope;
        QLocalSocket* s = connect(&scope);
        if (!s)
            return {};
        s->write("state\n");
        // The answer is one line and may come in pieces. If ten seconds pass without more of it
        // the result is an empty object, as it is for text that is not JSON.
        while (!s->canReadLine())
            if (!s->waitForReadyRead(10000))
                return {};
        return QJsonDocument::fromJson(s->readLine()).object();
    }

    // True means the bytes have left this side, not that the viewer has acted on them; call
    // state() afterwards to be sure of that.
    bool send(const channel::Request& r)
    {
        QObject scope;
        QLocalSocket* s = connect(&scope);
        if (!s)
            return false;
        s->write(channel::encode(r));
        return s->waitForBytesWritten(5000);
    }
};

// A missing part gives an empty object, whose values read as false, 0 or empty text. After a
// failed state() the checks for a visible window or a topic number therefore fail in the ordinary
// way.
QJsonObject part(const QJsonObject& state, const char* name) { return state.value(QLatin1String(name)).toObject(); }

// Waits for the end of a process that is not our child.
bool waitForEnd(qint64 pid)
{
#ifdef SYS_pidfd_open
    // A process descriptor becomes readable when its process ends, and that works for processes
    // that are not children, which waitpid() cannot wait for.
    const int fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    // ESRCH says there is no such process any more, which is the end we wait for; other errors
    // count as failure.
    if (fd < 0)
        return errno == ESRCH;
    pollfd p{fd, POLLIN, 0};
    // One means ended; 0 is the twenty seconds running out and -1 an error, and both give false.
    const bool ended = ::poll(&p, 1, 20000) == 1;
    ::close(fd);
    // As the subreaper of this test, the viewer is ours to reap once it has ended.
    if (ended)
        ::waitpid(pid_t(pid), nullptr, WNOHANG);
    return ended;
#else
    Q_UNUSED(pid);
    return true;
#endif
}

} // namespace

// Qt Test runs initTestCase() first and then the slots in the order declared. A slot with a
// partner ending in _data runs once for each row that partner adds.
class TestHelpViewer : public QObject {
    Q_OBJECT
private slots:
    // The viewer is started detached; as subreaper the test gets it back as its child, so that
    // an ended viewer does not linger as a zombie where nobody reaps orphans.
    void initTestCase() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
    void requestLines_data();
    void requestLines();
    void privateFolder_data();
    void privateFolder();
    void takenFolderIsPassedOver_data();
    void takenFolderIsPassedOver();

    void indexSearchAndDisplay();
    void linksAndBack();
    void popupAndProblems();
    void quitWhenNoProgramNeedsIt();
    void onlyHelpFilesFromItsFolders();

    void viewerProgram();
    void viewerStaysForAnotherProgram();
};

void TestHelpViewer::requestLines_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("plain") << "/opt/quillan/Quillan.Hlp";
    // The blanks must not split the name into more fields, the newline must not end the line
    // early, and the written "%20" must come back as those three characters, not as a blank.
    QTest::newRow("blanks, percent, newline, non-ASCII") << "/home/me/My Help %20\nfile \u00e9.hlp";
    QTest::newRow("empty") << "";
}

void TestHelpViewer::requestLines()
{
    QFETCH(QString, file);
    // The largest 32-bit value: carried as a signed 32-bit number it would come back as -1.
    channel::Request r = request(0x105, 0xFFFFFFFFull, file);
    // This one needs 48 bits, so a window id cut to 32 would come back as 0xFFFFFFFF and fail the
    // comparison.
    r.window = 0xFFFFFFFFFFFFull;
    const QByteArray line = channel::encode(r);
    QVERIFY(line.endsWith('\n'));
    QCOMPARE(line.count('\n'), 1);
    const auto back = channel::decode(line);
    QVERIFY(back);
    QCOMPARE(back->pid, r.pid);
    QCOMPARE(back->window, r.window);
    QCOMPARE(back->command, r.command);
    QCOMPARE(back->data, r.data);
    QCOMPARE(back->file, file);
    // Another command, a request without its file, a process id that is no number, and an unknown
    // first word. The second must stay distinct from a request whose file is empty, which the rows
    // above require to be accepted.
    for (const QByteArray& bad : {QByteArray("state"), QByteArray("help 1 2 3 4"), QByteArray("help x 2 3 4 f"),
                                 QByteArray("open 1 2 3 4 f")})
        QVERIFY2(!channel::decode(bad), bad.constData());
}

void TestHelpViewer::privateFolder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("problem");   // empty: accepted
    QTest::newRow("missing: made owner-only") << "missing" << "";
    QTest::newRow("owner-only folder") << "private" << "";
    QTest::newRow("open to others") << "open" << "open to other users";
    QTest::newRow("a link to a private folder") << "link" << "not a folder";
    QTest::newRow("a file") << "file" << "not a folder";
    // Giving a folder away with chown() needs the superuser, so the row exists only for one.
    if (::getuid() == 0)
        QTest::newRow("another user's") << "foreign" << "belongs to another user";
}

void TestHelpViewer::privateFolder()
{
    QFETCH(QString, kind);
    QFETCH(QString, problem);
    QTemporaryDir tmp;
    const QByteArray path = (tmp.path() + QStringLiteral("/help")).toLocal8Bit();
    const QByteArray elsewhere = (tmp.path() + QStringLiteral("/elsewhere")).toLocal8Bit();
    if (kind == QLatin1String("private") || kind == QLatin1String("open") || kind == QLatin1String("foreign")) {
        // The foreign folder gets 0700 like the private one, so its owner is the only thing wrong
        // with it.
        const mode_t mode = kind == QLatin1String("open") ? 0755 : 0700;
        QCOMPARE(::mkdir(path, mode), 0);
        QCOMPARE(::chmod(path, mode), 0);   // whatever the umask
    }
    if (kind == QLatin1String("foreign"))
        QCOMPARE(::chown(path, 65534, 65534), 0);
    if (kind == QLatin1String("link")) {
        QCOMPARE(::mkdir(elsewhere, 0700), 0);
        QCOMPARE(::symlink(elsewhere, path), 0);
    }
    if (kind == QLatin1String("file")) {
        QFile f(QString::fromLocal8Bit(path));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    std::string error;
    const bool ok = channel::preparePrivateFolder(path.toStdString(), error);
    if (problem.isEmpty()) {
        QVERIFY2(ok, error.c_str());
        struct stat st {};
        // lstat() does not follow a link, so a link put in the folder's place could not pass as a
        // folder.
        QCOMPARE(::lstat(path, &st), 0);
        QVERIFY(S_ISDIR(st.st_mode));
        QCOMPARE(int(st.st_mode & 0777), 0700);
        QCOMPARE(st.st_uid, ::getuid());
    } else {
        QVERIFY(!ok);
        QVERIFY2(QString::fromStdString(error).contains(problem), error.c_str());
    }
}

void TestHelpViewer::takenFolderIsPassedOver_data()
{
    // What lies at the viewer's fixed place before it is first wanted.
    QTest::addColumn<QString>("kind");
    QTest::newRow("open to others") << "open";
    QTest::newRow("a link to a private folder") << "link";
    QTest::newRow("a file") << "file";
    if (::getuid() == 0)   // only the superuser can give a folder to someone else
        QTest::newRow("another user's") << "foreign";
}

// Occupies the viewer's usual place inside a temporary runtime folder, then asks twice for the
// default folder and runs a viewer in the one given. What lay at the usual place is compared
// before and after, to show that it was neither used nor altered.
void TestHelpViewer::takenFolderIsPassedOver()
{
    QFETCH(QString, kind);
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    const QByteArray fixed = QFile::encodeName(runtime.filePath(QStringLiteral("quillan-help")));
    const QByteArray elsewhere = QFile::encodeName(runtime.filePath(QStringLiteral("elsewhere")));
    if (kind == QLatin1String("open") || kind == QLatin1String("foreign")) {
        QCOMPARE(::mkdir(fixed, 0700), 0);
        // Sets the exact mode, since mkdir() is subject to the umask; 0777 opens the folder to
        // all, while 0700 leaves the foreign one wrong by its owner alone.
        QCOMPARE(::chmod(fixed, kind == QLatin1String("open") ? 0777 : 0700), 0);
        if (kind == QLatin1String("foreign"))
            QCOMPARE(::chown(fixed, 65534, 65534), 0);
    } else if (kind == QLatin1String("link")) {
        QCOMPARE(::mkdir(elsewhere, 0700), 0);
        QCOMPARE(::symlink(elsewhere, fixed), 0);
    } else {
        QFile f(QFile::decodeName(fixed));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    struct stat before {};
    QCOMPARE(::lstat(fixed, &before), 0);

    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    // qgetenv() gives an empty value both for a variable that is unset and for one set to nothing,
    // so this is what tells them apart when restoring.
    const bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    // The environment is changed for these two calls alone and put back before the checks, because
    // a failing check returns from the function at once.
    const std::string chosen = channel::defaultFolder();
    const std::string again = channel::defaultFolder();
    if (hadRuntime)
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
    else
        qunsetenv("XDG_RUNTIME_DIR");

    // Not an error: a private folder of the user's beside it, the same for every program.
    const QString name = QFileInfo(QString::fromStdString(chosen)).fileName();
    QVERIFY2(QRegularExpression(QStringLiteral("^quillan-help-[A-Za-z0-9]{6}$")).match(name).hasMatch(),
             chosen.c_str());
    QCOMPARE(QFileInfo(QString::fromStdString(chosen)).path(), runtime.path());
    // Two programs must arrive at the same folder, or the second could not find the first one's
    // viewer.
    QCOMPARE(again, chosen);
    std::string error;
    QVERIFY2(channel::preparePrivateFolder(chosen, error), error.c_str());

    // A viewer started there is reached by another program that looks for it by itself.
    RunningViewer v(chosen);
    QVERIFY(v.start(help::HELP_CONTEXT, 500));
    platform::HelpChannelViewer other{ViewerProgram, again};
    other.winHelp(78, HelpFile.toStdString(), help::HELP_PARTIALKEY, 0);
    // This viewer was itself only asked for topic 500, so a visible index shows that the other
    // client's command reached it and not a second viewer.
    QCOMPARE(part(v.state(), "index").value(QLatin1String("visible")).toBool(), true);
    v.client.winHelp(77, HelpFile.toStdString(), help::HELP_QUIT, 0);
    other.winHelp(78, HelpFile.toStdString(), help::HELP_QUIT, 0);
    QVERIFY(waitForEnd(v.pid));

    struct stat after {};
    QCOMPARE(::lstat(fixed, &after), 0);
    // The same inode, mode and owner mean that it was not replaced, tightened or taken over.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_uid, before.st_uid);
    // For the link row, nothing may have been written through the link. In the other rows this
    // folder was never made, and Qt counts a missing folder as empty.
    QVERIFY(QDir(QFile::decodeName(elsewhere)).isEmpty());
}

void TestHelpViewer::indexSearchAndDisplay()
{
    ViewerHere viewer;
    viewer.handle(request(help::HELP_PARTIALKEY, 0));
    help::IndexDialog* index = viewer.indexDialog();
    QVERIFY(index->isVisible());
    QVERIFY(!viewer.topicWindow()->isVisible());
    QVERIFY(index->keywordCount() > 30);
    QTest::keyClicks(index->search(), QStringLiteral("sav"));
    QCOMPARE(index->currentKeyword(), QStringLiteral("Save"));
    // The keys add to what is already typed: "sav" had found Save, and "save a" moves on to Save
    // As. Case does not matter.
    QTest::keyClicks(index->search(), QStringLiteral("e a"));
    QCOMPARE(index->currentKeyword(), QStringLiteral("Save As"));
    QTest::mouseClick(index->findChild<QPushButton*>(QStringLiteral("display")), Qt::LeftButton);
    QVERIFY(!index->isVisible());
    QVERIFY(viewer.topicWindow()->isVisible());
    QCOMPARE(viewer.topicWindow()->topicId(), 104);
    // A keyword of several topics lists them all.
    viewer.handle(request(help::HELP_PARTIALKEY, 0));
    QTest::keyClicks(index->search(), QStringLiteral("running"));
    QVERIFY(index->topics()->count() >= 2);
}

void TestHelpViewer::linksAndBack()
{
    ViewerHere viewer;
    viewer.handle(request(help::HELP_CONTEXT, 1));
    help::TopicWindow* w = viewer.topicWindow();
    QCOMPARE(w->topicId(), 1);
    QVERIFY(w->text()->toHtml().contains(QLatin1String("topic:500")));
    // Raises the browser's own signal in place of a click, so the test need not know where the
    // link is drawn.
    emit w->text()->anchorClicked(QUrl(QStringLiteral("topic:500")));
    QCOMPARE(w->topicId(), 500);
    QCOMPARE(w->topicTitle(), QStringLiteral("Editing text"));
    QVERIFY(w->goBack());
    QCOMPARE(w->topicId(), 1);
    // The history held only topic 1, left for 500, so after one step back there is nowhere further
    // to go.
    QVERIFY(!w->goBack());
    // The contents command shows the file's contents topic.
    viewer.handle(request(help::HELP_CONTEXT, 302));
    viewer.handle(request(help::HELP_CONTENTS, 0));
    QCOMPARE(w->topicId(), 1);
}

void TestHelpViewer::popupAndProblems()
{
    ViewerHere viewer;
    viewer.handle(request(help::HELP_CONTEXTPOPUP, 5010));
    QVERIFY(viewer.popup()->isVisible());
    QCOMPARE(viewer.popup()->topicId(), 5010);
    QVERIFY(viewer.popup()->text().startsWith(QLatin1String("OK")));
    QVERIFY(!viewer.topicWindow()->isVisible());
    QTest::keyClick(viewer.popup(), Qt::Key_Escape);
    QVERIFY(!viewer.popup()->isVisible());

    viewer.handle(request(help::HELP_CONTEXT, 4242));
    // Topic 0 stands for a window that shows a message instead of a topic.
    QCOMPARE(viewer.topicWindow()->topicId(), 0);
    QVERIFY(viewer.topicWindow()->message().contains(QLatin1String("no topic numbered 4242")));

    QTemporaryDir tmp;
    // With the folder allowed, what fails is opening the missing file and not the rule about
    // folders.
    viewer.allowHelpFolder(tmp.path());
    const QString missing = tmp.filePath(QStringLiteral("Quillan.Hlp"));
    viewer.handle(request(help::HELP_CONTEXT, 1, missing));
    QVERIFY(viewer.topicWindow()->isVisible());
    QVERIFY2(viewer.topicWindow()->message().contains(QLatin1String("Cannot open the help file")),
             qPrintable(viewer.topicWindow()->message()));
    QVERIFY(viewer.topicWindow()->message().contains(missing));
}

void TestHelpViewer::quitWhenNoProgramNeedsIt()
{
    ViewerHere viewer;
    QSignalSpy finished(&viewer, &help::Viewer::finished);
    // A program that has ended without a word does not keep the viewer.
    QProcess gone;
    gone.start(QStringLiteral("/bin/true"));
    QVERIFY(gone.waitForFinished(10000));
    channel::Request other = request(help::HELP_CONTEXT, 1);
    // Qt reports 0 for a process that has finished, so the request carries 999999. The test needs
    // that id to belong to no running process.
    other.pid = gone.processId() ? gone.processId() : 999999;
    viewer.handle(other);
    viewer.handle(request(help::HELP_CONTEXT, 500));
    QVERIFY(viewer.topicWindow()->isVisible());
    // Only this process withdraws, yet the viewer must finish, and just once, since the other
    // program is gone.
    viewer.handle(request(help::HELP_QUIT, 0));
    QCOMPARE(finished.count(), 1);
    QVERIFY(!viewer.topicWindow()->isVisible());
}

// Any program of the user's may name a file; the viewer reads only those where help files are
// kept, and says so of the others.
void TestHelpViewer::onlyHelpFilesFromItsFolders()
{
    QTemporaryDir tmp;
    const QString elsewhere = tmp.filePath(QStringLiteral("Quillan.Hlp"));
    // A true copy of the help file, so its place is the only reason to refuse it.
    QVERIFY(QFile::copy(HelpFile, elsewhere));
    help::Viewer viewer;
    viewer.handle(request(help::HELP_CONTEXT, 500, elsewhere));
    QCOMPARE(viewer.topicWindow()->topicId(), 0);
    QVERIFY2(viewer.topicWindow()->message().contains(QLatin1String("is not opened")) &&
                 viewer.topicWindow()->message().contains(elsewhere),
             qPrintable(viewer.topicWindow()->message()));
    viewer.allowHelpFolder(tmp.path());
    // The same request again: the earlier refusal must not stick once the folder is allowed.
    viewer.handle(request(help::HELP_CONTEXT, 500, elsewhere));
    QCOMPARE(viewer.topicWindow()->topicId(), 500);
}

// Takes the started program through its whole life: first topic, index, popup, files it cannot
// show, and quitting. Each command is followed by state(), which returns only after the viewer has
// dealt with it.
void TestHelpViewer::viewerProgram()
{
    RunningViewer v;
    QVERIFY(v.start(help::HELP_CONTEXT, 500));

    // The socket lies in a folder only this user can enter.
    struct stat st {};
    QCOMPARE(::lstat(v.folder.c_str(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0700);
    QCOMPARE(st.st_uid, ::getuid());
    QCOMPARE(::lstat(channel::socketPath(v.folder).c_str(), &st), 0);
    QVERIFY(S_ISSOCK(st.st_mode));

    QJsonObject s = v.state();
    QCOMPARE(part(s, "window").value(QLatin1String("visible")).toBool(), true);
    QCOMPARE(part(s, "window").value(QLatin1String("topic")).toInt(), 500);
    QCOMPARE(part(s, "window").value(QLatin1String("title")).toString(), QStringLiteral("Editing text"));
    QCOMPARE(s.value(QLatin1String("file")).toString(), HelpFile);

    v.client.winHelp(77, HelpFile.toStdString(), help::HELP_PARTIALKEY, 0);
    s = v.state();
    QCOMPARE(part(s, "index").value(QLatin1String("visible")).toBool(), true);
    QVERIFY(part(s, "index").value(QLatin1String("keywords")).toInt() > 30);

    v.client.winHelp(77, HelpFile.toStdString(), help::HELP_CONTEXTPOPUP, 2030);
    s = v.state();
    QCOMPARE(part(s, "popup").value(QLatin1String("visible")).toBool(), true);
    QCOMPARE(part(s, "popup").value(QLatin1String("topic")).toInt(), 2030);

    v.client.winHelp(77, "/nowhere/Quillan.Hlp", help::HELP_CONTEXT, 1);
    s = v.state();
    QVERIFY(part(s, "window").value(QLatin1String("message")).toString().contains(QLatin1String("/nowhere/Quillan.Hlp")));
    // Named by a program, a device is not read without end: the viewer answers at once.
    v.client.winHelp(77, "/dev/zero", help::HELP_CONTEXT, 1);
    // A viewer still busy reading would not answer within the ten seconds state() allows, and the
    // empty result would fail the next check.
    s = v.state();
    QVERIFY(part(s, "window").value(QLatin1String("message")).toString().contains(QLatin1String("/dev/zero")));

    // Still the one instance.
    QFile ready(QString::fromStdString(channel::readyPath(v.folder)));
    QVERIFY(ready.open(QIODevice::ReadOnly));
    // The id is still the one start() read, though several commands have been sent since.
    QCOMPARE(ready.readAll().trimmed().toLongLong(), v.pid);

    QObject scope;
    // Connected before the quit, so that the viewer's closing shows as a disconnection.
    QLocalSocket* watch = v.connect(&scope);
    QVERIFY(watch);
    v.client.winHelp(77, HelpFile.toStdString(), help::HELP_QUIT, 0);
    // The viewer may already have gone, and waitForDisconnected() returns false for a socket that
    // is no longer connected, so the state is looked at first.
    QVERIFY(watch->state() == QLocalSocket::UnconnectedState || watch->waitForDisconnected(20000));
    // The socket and ready files are looked for only once the process has ended, when it can no
    // longer be about to remove them.
    QVERIFY(waitForEnd(v.pid));
    QVERIFY(!QFile::exists(QString::fromStdString(channel::socketPath(v.folder))));
    QVERIFY(!QFile::exists(QString::fromStdString(channel::readyPath(v.folder))));
}

void TestHelpViewer::viewerStaysForAnotherProgram()
{
    RunningViewer v;
    QVERIFY(v.start(help::HELP_CONTEXT, 1));
    // Another program, still running, asked for help as well: the viewer itself stands in for it.
    channel::Request other = request(help::HELP_CONTEXT, 100);
    // An id sure to be running for as long as the viewer is, with no further process to start.
    other.pid = v.pid;
    QVERIFY(v.send(other));
    v.client.winHelp(77, HelpFile.toStdString(), help::HELP_QUIT, 0);
    // Had the first program's quit ended the viewer, this would be an empty object. Instead topic
    // 100 is still shown and one client is left.
    const QJsonObject s = v.state();
    QCOMPARE(part(s, "window").value(QLatin1String("topic")).toInt(), 100);
    QCOMPARE(s.value(QLatin1String("clients")).toArray().size(), 1);

    QObject scope;
    QLocalSocket* watch = v.connect(&scope);
    QVERIFY(watch);
    channel::Request quit = request(help::HELP_QUIT, 0);
    // The quit must carry the same id as the request it withdraws; with that last client gone the
    // viewer ends.
    quit.pid = v.pid;
    QVERIFY(v.send(quit));
    QVERIFY(watch->state() == QLocalSocket::UnconnectedState || watch->waitForDisconnected(20000));
    QVERIFY(waitForEnd(v.pid));
}

QTEST_MAIN(TestHelpViewer)
#include "tst_helpviewer.moc"
