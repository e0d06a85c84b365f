// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The code page of the open document and its change: the page remembered for a file taken when
// the file is read, and a page the user chooses applied by reading the file's bytes again (or,
// with unsaved edits, the text's bytes as a save would write them), as one step of undo with
// the text, and remembered for the file.

#include "editor/document.h"
#include "platform/codepage.h"
#include "platform/services.h"

#include <QObject>
#include <QString>
#include <functional>

class QTextDocument;

namespace editor {

class CodePageSwitch : public QObject {
    Q_OBJECT
public:
    // What the switch asks of the editor that shows the text.
    struct Editor {
        QTextDocument* document = nullptr;
        std::function<QString()> text;   // the editor text
        // The editor text replaced, as an edit of the user's (the text as it is now first).
        std::function<void(const QString& oldText, const QString& newText)> replaceText;
        std::function<bool()> editable;
    };

    CodePageSwitch(const platform::Services& services, Document& document, Editor editor, QObject* parent);

    // "" for the system's page, else "437", "932"...
    QString number() const { return m_number; }
    static platform::CodePage pageFor(const QString& number);

    // The document's page: the one remembered for the file, else the system's.
    void useRemembered(const QString& fileName);
    // The page as it was before, or as a recovered text was kept in.
    void restore(const QString& number, const platform::CodePage& page);

    enum class Outcome { Changed, Refused, OutOfMemory };
    // The page chosen for the document. Refused: message says why, nothing changed.
    // OutOfMemory: the text could not be read again; the caller starts a new document.
    Outcome choose(const QString& number, QString& message);
    // The text kept as it is, saved in the page `number` from now on. Refused: message says why.
    Outcome keep(const QString& number, QString& message);

signals:
    // The number or the page changed.
    void changed();

private:
    bool windowsNames() const;
    // The page and the text as one step of undo.
    void changeWithText(const QString& oldText, const QString& newText, const QString& newNumber);

    platform::Services m_services;
    Document& m_document;
    Editor m_editor;
    QString m_number;
};

} // namespace editor
