// The help viewer: one instance per user. The first one listens on a local socket in the
// user's private folder; one started while another listens hands its request over and ends.
#include "platform/posix/posixhelpviewer.h"
#include "viewer.h"

#include <QApplication>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

namespace channel = platform::helpchannel;

namespace {

// Only this user's programs may talk to the viewer. The folder's mode already sees to that;
// the peer's credentials are checked as well where the system reports them.
bool peerIsThisUser(QLocalSocket* socket)
{
#if defined(SO_PEERCRED)
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == ::getuid();
#else
    uid_t uid = 0;
    gid_t gid = 0;
    return ::getpeereid(int(socket->socketDescriptor()), &uid, &gid) == 0 && uid == ::getuid();
#endif
}

// Holds the folder's start-up lock while it lives.
class StartLock {
public:
    explicit StartLock(const std::string& path)
    {
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);   // waits for another viewer's start-up to finish
    }
    ~StartLock() { release(); }
    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

void serve(QLocalSocket* socket, helpviewer::Viewer& viewer)
{
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, &viewer] {
        while (socket->canReadLine()) {
            const QByteArray line = socket->readLine(channel::MaxLine);
            if (line.trimmed() == "state") {
                socket->write(QJsonDocument(viewer.state()).toJson(QJsonDocument::Compact) + '\n');
                continue;
            }
            if (const auto request = channel::decode(line))
                viewer.handle(*request);
        }
        if (socket->bytesAvailable() > channel::MaxLine)
            socket->abort();
    });
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillan Help"));
    QApplication::setQuitOnLastWindowClosed(false);

    std::string folder;
    QByteArray first;
    const QStringList args = QApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--folder"))
            folder = args[i + 1].toStdString();
        else if (args[i] == QLatin1String("--request"))
            first = args[i + 1].toUtf8();
    }
    if (folder.empty())
        folder = channel::defaultFolder();

    std::string error;
    if (!channel::preparePrivateFolder(folder, error)) {
        QMessageBox::critical(nullptr, QStringLiteral("Quillan Help"),
                              QString::fromStdString(error) + QStringLiteral("\n\nHelp cannot be shown until this is put right."));
        return 1;
    }
    const QString socketPath = QString::fromStdString(channel::socketPath(folder));

    StartLock lock(channel::lockPath(folder));
    {
        QLocalSocket probe;
        probe.connectToServer(socketPath);
        if (probe.waitForConnected(2000)) {
            if (!first.isEmpty()) {
                probe.write(first + '\n');
                probe.waitForBytesWritten(2000);
            }
            probe.disconnectFromServer();
            return 0;
        }
    }

    // Nobody answers: what lies there is left from a viewer that ended without cleaning up.
    QLocalServer::removeServer(socketPath);
    QLocalServer server;
    server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server.listen(socketPath)) {
        QMessageBox::critical(nullptr, QStringLiteral("Quillan Help"),
                              QStringLiteral("The help viewer cannot listen at %1: %2").arg(socketPath, server.errorString()));
        return 1;
    }
    {
        QSaveFile ready(QString::fromStdString(channel::readyPath(folder)));
        if (ready.open(QIODevice::WriteOnly)) {
            ready.write(QByteArray::number(qint64(::getpid())) + '\n');
            ready.commit();
        }
    }
    lock.release();

    helpviewer::Viewer viewer;
    QObject::connect(&server, &QLocalServer::newConnection, &server, [&server, &viewer] {
        while (QLocalSocket* socket = server.nextPendingConnection()) {
            if (!peerIsThisUser(socket)) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            serve(socket, viewer);
            // What the peer sent before it was accepted is dealt with now, in the order the
            // connections came, not in the order their notifiers happen to fire.
            socket->waitForReadyRead(0);
        }
    });
    QObject::connect(&viewer, &helpviewer::Viewer::finished, &app, [&] {
        // Under the lock, so that a viewer starting now either reaches this one before it
        // stops listening or finds the place empty.
        StartLock closing(channel::lockPath(folder));
        server.close();
        QLocalServer::removeServer(socketPath);
        ::unlink(channel::readyPath(folder).c_str());
        QApplication::quit();
    });

    if (const auto request = channel::decode(first))
        viewer.handle(*request);
    else
        viewer.explain();   // started by hand: say what it is for; closing the window ends it
    return app.exec();
}
