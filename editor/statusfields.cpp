// SPDX-License-Identifier: GPL-3.0-or-later
#include "statusfields.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>

namespace editor {

// Builds the labels at the right of the status bar and puts text in them as the setters are
// called. The labels and the offer are children of the bar, which is also this object's parent, so
// they all go with it. The offer is made at the first offer() and afterwards only refilled, shown
// and hidden; taking it hides it and emits offerTaken(), putting it away emits nothing.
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
    // Permanent widgets stand to the right in the order they are added, and temporary messages do
    // not cover them.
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
    // Hidden when nothing is selected, so that the empty label takes no room.
    m_selection->setVisible(length > 0);
}

void StatusFields::setCodePage(const QString& name) { m_codePage->setText(name); }

void StatusFields::setLineEnds(const QString& form, const QString& detail)
{
    m_lineEnds->setText(form);
    m_lineEnds->setVisible(!form.isEmpty());
    // Without a detail the general tip is put back; otherwise that of an earlier file would stay.
    m_lineEnds->setToolTip(detail.isEmpty() ? tr("Line ends of the file as read") : detail);
}

void StatusFields::setModified(bool modified) { m_modified->setText(modified ? tr("Modified") : QString()); }

// The message goes by itself after 8000 milliseconds.
void StatusFields::showMessage(const QString& message) { m_bar->showMessage(message, 8000); }

void StatusFields::offer(const QString& text, const QString& button)
{
    // Built once, so the buttons are connected once and a click emits one signal however many
    // offers came before.
    if (!m_offer) {
        m_offer = new QWidget(m_bar);
        m_offer->setObjectName(QStringLiteral("barOffer"));
        auto* row = new QHBoxLayout(m_offer);
        row->setContentsMargins(0, 0, 0, 0);
        m_offerText = new QLabel(m_offer);
        m_offerText->setObjectName(QStringLiteral("lblOffer"));
        // In a narrow window the words give way (the whole of them in the tip), the button not.
        m_offerText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_offerText->setMinimumWidth(40);
        row->addWidget(m_offerText, 1);
        m_offerButton = new QToolButton(m_offer);
        m_offerButton->setObjectName(QStringLiteral("cmdOffer"));
        m_offerButton->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        row->addWidget(m_offerButton);
        auto* away = new QToolButton(m_offer);
        away->setObjectName(QStringLiteral("cmdOfferAway"));
        away->setIcon(m_bar->style()->standardIcon(QStyle::SP_TitleBarCloseButton));
        away->setAutoRaise(true);
        away->setToolTip(tr("Keep it as it is"));
        row->addWidget(away);
        m_bar->addWidget(m_offer, 1);
        connect(m_offerButton, &QToolButton::clicked, this, [this] {
            // Hidden before the signal: a slot that makes a new offer at once would otherwise see
            // it hidden again.
            clearOffer();
            emit offerTaken();
        });
        connect(away, &QToolButton::clicked, this, &StatusFields::clearOffer);
    }
    m_offerText->setText(text);
    m_offerText->setToolTip(text);
    m_offerButton->setText(button);
    // Set after the text, since the width needed depends on it, and again for each offer, as the
    // button is reused.
    m_offerButton->setMinimumWidth(m_offerButton->sizeHint().width());
    m_offerButton->setVisible(!button.isEmpty());
    m_offer->show();
}

void StatusFields::clearOffer()
{
    if (m_offer)
        m_offer->hide();
}

// False before the first offer. isHidden() does not depend on the window being on screen, as
// isVisible() would.
bool StatusFields::offerShown() const { return m_offer && !m_offer->isHidden(); }

} // namespace editor
