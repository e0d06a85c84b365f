// What the checks of the installed program read from inside Wine, where the X side sees
// neither captions nor the help viewer's state:
//   winprobe windows FILE   every visible top-level window: "<process id>\t<caption>" lines
//   winprobe help FILE      the state of this user's help viewer, as it answers "state"
//   winprobe acp FILE       the ANSI code page
// Each writes FILE (UTF-8) whole, or not at all, and exits 0 when it did.
#include "platform/helpchannel.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QSaveFile>

#include <windows.h>

namespace {

BOOL CALLBACK collect(HWND window, LPARAM into)
{
    if (!IsWindowVisible(window))
        return TRUE;
    wchar_t caption[512] = {};
    GetWindowTextW(window, caption, 512);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    *reinterpret_cast<QByteArray*>(into) += QByteArray::number(quint64(pid)) + '\t' + QString::fromWCharArray(caption).toUtf8() + '\n';
    return TRUE;
}

QByteArray helpState()
{
    namespace channel = platform::helpchannel;
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(channel::socketPath(channel::defaultFolder())));
    if (!socket.waitForConnected(5000))
        return {};
    socket.write("state\n");
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(10000))
            return {};
    return socket.readLine();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3)
        return 2;
    QByteArray text;
    if (args[1] == QLatin1String("windows"))
        EnumWindows(collect, reinterpret_cast<LPARAM>(&text));
    else if (args[1] == QLatin1String("help"))
        text = helpState();
    else if (args[1] == QLatin1String("acp"))
        text = QByteArray::number(uint(GetACP())) + '\n';
    if (text.isEmpty() && args[1] != QLatin1String("windows"))
        return 1;
    QSaveFile out(args[2]);
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    out.write(text);
    return out.commit() ? 0 : 1;
}
