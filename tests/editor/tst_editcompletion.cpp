// SPDX-License-Identifier: GPL-3.0-or-later
// Completion as the user meets it: keys typed into the editor, the list that pops up, the
// choice taken with Enter or Tab, the list closed with Esc, and typing that goes on past it.
#include "editor/batchedit.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QTextBlock>
#include <QtTest>

class TestEditCompletion : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void enterTakesALabel();
    void keys_data();
    void keys();

private:
    editor::BatchEdit* m_edit = nullptr;
    bool shown() const { return m_edit->completer() && m_edit->completer()->popup()->isVisible(); }
    QStringList listed() const
    {
        QStringList rows;
        QAbstractItemModel* model = m_edit->completer()->completionModel();
        for (int r = 0; r < model->rowCount(); ++r)
            rows.append(model->index(r, 0).data().toString());
        return rows;
    }
};

void TestEditCompletion::init()
{
    m_edit = new editor::BatchEdit;
    m_edit->resize(500, 300);
    m_edit->setPlainText(QStringLiteral(":start\n:stop\n:other\n"));
    m_edit->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_edit));
    m_edit->moveCursor(QTextCursor::End);
    m_edit->document()->clearUndoRedoStacks();
}

void TestEditCompletion::cleanup()
{
    delete m_edit;
    m_edit = nullptr;
}

void TestEditCompletion::enterTakesALabel()
{
    QTest::keyClicks(m_edit, QStringLiteral("goto "));
    QTest::keyClick(m_edit, Qt::Key_S);
    QVERIFY(shown());
    QCOMPARE(listed(), (QStringList{"start", "stop"}));
    QTest::keyClick(m_edit->completer()->popup(), Qt::Key_Return);
    QVERIFY(!shown());
    QCOMPARE(m_edit->document()->lastBlock().text(), QStringLiteral("goto start"));
    // The choice is one step: undone, the text is as typed.
    m_edit->undo();
    QCOMPARE(m_edit->document()->lastBlock().text(), QStringLiteral("goto s"));
}

// Keys typed into the editor, then one key given to the list when it shows: the last line.
void TestEditCompletion::keys_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("listKey");
    QTest::addColumn<bool>("shownAfter");
    QTest::addColumn<QString>("expected");
    QTest::newRow("tab takes") << "goto o" << int(Qt::Key_Tab) << false << "goto other";
    QTest::newRow("esc closes") << "goto o" << int(Qt::Key_Escape) << false << "goto o";
    QTest::newRow("typing goes on") << "goto ot" << 0 << true << "goto ot";
    QTest::newRow("typed past the names") << "goto ox" << 0 << false << "goto ox";
    QTest::newRow("down picks the next") << "goto st" << int(Qt::Key_Down) << true << "goto st";
    QTest::newRow("command") << "ec" << int(Qt::Key_Return) << false << "echo";
    QTest::newRow("argument: nothing") << "echo ec" << 0 << false << "echo ec";
    QTest::newRow("whole command: nothing") << "set" << 0 << false << "set";
    QTest::newRow("a lone percent: nothing") << "echo 100%" << 0 << false << "echo 100%";
}

void TestEditCompletion::keys()
{
    QFETCH(QString, typed);
    QFETCH(int, listKey);
    QFETCH(bool, shownAfter);
    QFETCH(QString, expected);
    QTest::keyClicks(m_edit, typed);
    if (listKey) {
        QVERIFY(shown());
        QTest::keyClick(m_edit->completer()->popup(), Qt::Key(listKey));
    }
    QCOMPARE(shown(), shownAfter);
    QCOMPARE(m_edit->document()->lastBlock().text(), expected);
}

QTEST_MAIN(TestEditCompletion)
#include "tst_editcompletion.moc"
