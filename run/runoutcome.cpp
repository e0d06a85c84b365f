// SPDX-License-Identifier: GPL-3.0-or-later
#include "runoutcome.h"

#include "platform/codepage.h"

#include <QStringDecoder>

namespace run {

// Puts the end of a run into words and turns its raw output into text. A closed window is reported
// first and alone; otherwise the status line comes from the platform's sentence, and a message is
// added only for an early end or a known exit status other than 0. The two functions share no
// state.
OutcomeReport reportOutcome(const platform::BatchOutcome& outcome)
{
    using End = platform::BatchOutcome::End;
    OutcomeReport r;
    if (outcome.windowClosed) {
        r.status = QStringLiteral("Run ended: its window was closed");
        r.message = QStringLiteral("The run's window was closed before the batch file ended. That ended the run; "
                                   "what the batch file did up to then stays done.");
        return r;
    }
    const QString code = QString::number(outcome.exitCode);
    const bool early = outcome.end == End::Early;
    r.status = QString::fromStdString(platform::endSentence(outcome));
    if (early) {
        r.message = QStringLiteral("The batch file stopped before its end");
        // The number is named only when it is known; without it the sentence goes straight on to
        // the causes.
        if (outcome.exitKnown)
            r.message += QStringLiteral(", with exit status %1").arg(code);
        r.message += QStringLiteral(". An EXIT, a jump to a missing label or a line the command interpreter could not "
                                    "read ended it before its last lines ran.");
    } else if (outcome.exitKnown && outcome.exitCode != 0) {
        r.message = QStringLiteral("The batch file ended with exit status %1.").arg(code);
    }
    return r;
}

QString outputText(const std::string& bytes, const QString& codePageName)
{
    // Bytes are tried as UTF-8 first because text in another code page seldom passes as such: a
    // lone 0x82 is an error there, so the whole output is decoded again by code page.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(QByteArray::fromStdString(bytes));
    if (!utf8.hasError())
        return text;
    return platform::CodePage(codePageName).decode(QByteArray::fromStdString(bytes));
}

} // namespace run
