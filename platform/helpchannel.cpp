// SPDX-License-Identifier: GPL-3.0-or-later
#include "helpchannel.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalSocket>
#include <QProcess>
#include <QStringList>
#include <QUrl>

namespace platform {

namespace helpchannel {

QByteArray encode(const Request& r)
{
    QByteArray line = "help ";
    line += QByteArray::number(qint64(r.pid)) + ' ' + QByteArray::number(quint64(r.window)) + ' '
        + QByteArray::number(r.command) + ' ' + QByteArray::number(quint64(r.data)) + ' ';
    line += QUrl::toPercentEncoding(r.file);
    line += '\n';
    return line;
}

std::optional<Request> decode(const QByteArray& raw)
{
    QByteArray line = raw;
    if (line.endsWith('\n'))
        line.chop(1);
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 6 || parts[0] != "help")
        return std::nullopt;
    bool ok[4] = {};
    Request r;
    r.pid = parts[1].toLongLong(&ok[0]);
    r.window = parts[2].toULongLong(&ok[1]);
    r.command = parts[3].toUInt(&ok[2]);
    r.data = parts[4].toULongLong(&ok[3]);
    if (!(ok[0] && ok[1] && ok[2] && ok[3]))
        return std::nullopt;
    r.file = QUrl::fromPercentEncoding(parts[5]);
    return r;
}

} // namespace helpchannel

HelpChannelViewer::HelpChannelViewer()
    : HelpChannelViewer((QCoreApplication::applicationDirPath() + u'/' + QLatin1String(helpchannel::ProgramName))
                            .toStdString(),
                        std::string())
{
}

HelpChannelViewer::HelpChannelViewer(std::string program, std::string folder)
    : m_program(std::move(program)), m_folder(std::move(folder))
{
}

void HelpChannelViewer::winHelp(std::uintptr_t window, const std::string& helpFile, unsigned command,
                                std::uintptr_t data)
{
    helpchannel::Request r;
    r.pid = helpchannel::currentProcess();
    r.window = window;
    r.command = command;
    r.data = data;
    r.file = QString::fromStdString(helpFile);
    const QByteArray line = helpchannel::encode(r);

    const std::string folder = m_folder.empty() ? helpchannel::defaultFolder() : m_folder;
    std::string error;
    if (helpchannel::preparePrivateFolder(folder, error)) {
        QLocalSocket socket;
        socket.connectToServer(QString::fromStdString(helpchannel::socketPath(folder)));
        // A local connection is made or refused at once; the wait only covers a full backlog.
        // What answers in another user's name is not told anything.
        if (socket.waitForConnected(2000) && helpchannel::peerIsThisUser(socket, true)) {
            socket.write(line);
            socket.waitForBytesWritten(2000);
            socket.disconnectFromServer();
            return;
        }
    }
    // No viewer runs: there is nothing to release, and nothing to start for that.
    if (command == HELP_QUIT)
        return;
    // The new viewer carries out the request itself, or hands it to an instance that won the
    // race to start. An unsafe folder is reported by the viewer, in a window the user sees.
    QProcess::startDetached(QString::fromStdString(m_program),
                            {QStringLiteral("--folder"), QString::fromStdString(folder),
                             QStringLiteral("--request"), QString::fromLatin1(line.trimmed())},
                            QDir::rootPath());
}

} // namespace platform
