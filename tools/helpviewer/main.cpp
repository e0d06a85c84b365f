// SPDX-License-Identifier: GPL-3.0-or-later
// The help viewer: one instance per user. The first one listens on a local socket in the
// user's private folder; one started while another listens hands its request over and ends.
#include "platform/helpchannel.h"
#include "viewer.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPointer>
#include <QSaveFile>

namespace channel = platform::helpchannel;

namespace {

using channel::StartLock;

void serve(QLocalSocket* socket, help::Viewer& viewer)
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
    QStringList helpFolders;
    const QStringList args = QApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--folder"))
            folder = args[i + 1].toStdString();
        else if (args[i] == QLatin1String("--request"))
            first = args[i + 1].toUtf8();
        else if (args[i] == QLatin1String("--help-folder"))
            helpFolders.append(args[i + 1]);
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
            if (!channel::peerIsThisUser(probe, true)) {
                QMessageBox::critical(nullptr, QStringLiteral("Quillan Help"),
                                      QStringLiteral("Another user's program holds the help viewer's place %1.\n\n"
                                                     "Help cannot be shown until it ends.").arg(socketPath));
                return 1;
            }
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
            ready.write(QByteArray::number(qint64(channel::currentProcess())) + '\n');
            ready.commit();
        }
    }
    lock.release();

    help::Viewer viewer;
    for (const QString& f : std::as_const(helpFolders))
        viewer.allowHelpFolder(f);
    // The connections being served, in the order they were accepted.
    QList<QPointer<QLocalSocket>> served;
    QObject::connect(&server, &QLocalServer::newConnection, &server, [&server, &viewer, &served] {
        while (QLocalSocket* socket = server.nextPendingConnection()) {
            if (!channel::peerIsThisUser(*socket, false)) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            // Requests are dealt with in the order they were sent, not in the order the
            // notifiers happen to fire: a peer may have been accepted before it wrote, and have
            // written before the next one connected. So what the earlier connections hold is
            // read first, then what this one sent before it was accepted.
            served.removeAll(nullptr);
            for (const QPointer<QLocalSocket>& earlier : std::as_const(served))
                if (earlier && earlier->state() == QLocalSocket::ConnectedState)
                    earlier->waitForReadyRead(0);
            serve(socket, viewer);
            served.append(socket);
            socket->waitForReadyRead(0);
        }
    });
    QObject::connect(&viewer, &help::Viewer::finished, &app, [&] {
        // Under the lock, so that a viewer starting now either reaches this one before it
        // stops listening or finds the place empty.
        StartLock closing(channel::lockPath(folder));
        server.close();
        QLocalServer::removeServer(socketPath);
        QFile::remove(QString::fromStdString(channel::readyPath(folder)));
        QApplication::quit();
    });

    if (const auto request = channel::decode(first))
        viewer.handle(*request);
    else
        viewer.explain();   // started by hand: say what it is for; closing the window ends it
    return app.exec();
}
