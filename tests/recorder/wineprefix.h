// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A private Wine prefix for the recorder's sessions: its cmd is the command interpreter that
// the recorder runs commands through when COMSPEC is unset. Made once per test program.

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace recordertest {

class WinePrefix {
public:
    // False when there is no Wine here; error then says why.
    bool make(QString& error)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("wine")).isEmpty()) {
            error = QStringLiteral("Wine is not installed");
            return false;
        }
        m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quillan-rec-wine.XXXXXX"));
        if (!m_dir->isValid()) {
            error = m_dir->errorString();
            return false;
        }
        // Wine's services keep the standard handles of the call that starts them: never pipes.
        for (const QStringList& call : {QStringList{"wineboot", "-i"}, QStringList{"cmd", "/c", "exit"}}) {
            QProcess p;
            p.setProcessEnvironment(environment(QProcessEnvironment::systemEnvironment()));
            p.setStandardInputFile(QProcess::nullDevice());
            p.setStandardOutputFile(QProcess::nullDevice());
            p.setStandardErrorFile(QProcess::nullDevice());
            p.start(QStringLiteral("wine"), call);
            if (!p.waitForFinished(240000) || p.exitCode() != 0) {
                error = QStringLiteral("wine %1 failed").arg(call.join(u' '));
                return false;
            }
        }
        return true;
    }

    // The environment a session runs in: this prefix, quiet, and no COMSPEC of the caller's.
    QProcessEnvironment environment(QProcessEnvironment env) const
    {
        for (const QString& key : env.keys())
            if (key.compare(QLatin1String("COMSPEC"), Qt::CaseInsensitive) == 0)
                env.remove(key);
        env.insert(QStringLiteral("WINEPREFIX"), m_dir->path());
        env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
        env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
        env.insert(QStringLiteral("WINEARCH"), QStringLiteral("win64"));
        return env;
    }

    ~WinePrefix()
    {
        if (!m_dir)
            return;
        QProcess p;
        p.setProcessEnvironment(environment(QProcessEnvironment::systemEnvironment()));
        p.setStandardInputFile(QProcess::nullDevice());
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        p.start(QStringLiteral("wineserver"), {QStringLiteral("-k")});
        p.waitForFinished(30000);
        p.start(QStringLiteral("wineserver"), {QStringLiteral("-w")});
        p.waitForFinished(30000);
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

} // namespace recordertest
