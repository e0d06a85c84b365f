// SPDX-License-Identifier: GPL-3.0-or-later
#include "statusfields.h"

#include <QLabel>
#include <QStatusBar>

StatusFields::StatusFields(QStatusBar* bar) : QObject(bar), m_bar(bar)
{
    m_position = field("lblPosition", tr("Line and column of the caret"));
    m_selection = field("lblSelection", tr("Characters selected (a line break counts as two)"));
    m_codePage = field("lblCodePage", tr("Code page of the file"));
    m_lineEnds = field("lblLineEnds", tr("Line ends of the file as read"));
    m_modified = field("lblModified", tr("The text has changed since it was last read or saved"));
    setPosition(1, 1);
    setSelection(0);
}

QLabel* StatusFields::field(const char* name, const QString& toolTip)
{
    auto* label = new QLabel(m_bar);
    label->setObjectName(QString::fromLatin1(name));
    label->setToolTip(toolTip);
    label->setContentsMargins(4, 0, 4, 0);
    m_bar->addPermanentWidget(label);
    return label;
}

void StatusFields::setPosition(int line, int column)
{
    m_position->setText(tr("Ln %1, Col %2").arg(line).arg(column));
}

void StatusFields::setSelection(int length)
{
    m_selection->setText(length > 0 ? tr("Sel %1").arg(length) : QString());
    m_selection->setVisible(length > 0);
}

void StatusFields::setCodePage(const QString& name) { m_codePage->setText(name); }

void StatusFields::setLineEnds(const QString& form, const QString& detail)
{
    m_lineEnds->setText(form);
    m_lineEnds->setVisible(!form.isEmpty());
    m_lineEnds->setToolTip(detail.isEmpty() ? tr("Line ends of the file as read") : detail);
}

void StatusFields::setModified(bool modified) { m_modified->setText(modified ? tr("Modified") : QString()); }

void StatusFields::showMessage(const QString& message) { m_bar->showMessage(message, 8000); }
