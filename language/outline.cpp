// SPDX-License-Identifier: GPL-3.0-or-later
#include "outline.h"

#include <QSet>
#include <algorithm>

namespace language {

// Holds a script's sections, a flag for each that tells whether a jump names it, and the rows that
// pass the filter. setScript fills sections and flags; it and setFilter then rebuild the rows
// inside a model reset. A row is a place in m_rows, and the number there is the index of a
// section.
OutlineModel::OutlineModel(QObject* parent) : QAbstractListModel(parent) {}

void OutlineModel::setScript(const Script& script)
{
    beginResetModel();
    m_sections = script.sections();
    QSet<QString> targets;
    // targetKeys also gives the part before a separator, so GOTO fial,x marks both FIAL,X and FIAL
    // as jumped to.
    for (const Jump& j : script.jumps())
        if (!j.computed && !j.eof)
            for (const QString& key : targetKeys(j.target))
                targets.insert(key);
    m_jumped.assign(m_sections.size(), false);
    for (std::size_t i = 0; i < m_sections.size(); ++i)
        m_jumped[i] = targets.contains(labelKey(m_sections[i].label.name));
    // The old rows are indices into the old sections, so they must be rebuilt before the reset
    // ends.
    refilter();
    endResetModel();
}

void OutlineModel::setFilter(const QString& text)
{
    if (text == m_filter)
        return;
    beginResetModel();
    m_filter = text;
    refilter();
    endResetModel();
}

// The indices go in ascending, which the binary search in rowOfLine needs.
void OutlineModel::refilter()
{
    m_rows.clear();
    m_rows.reserve(m_sections.size());
    for (std::size_t i = 0; i < m_sections.size(); ++i)
        if (m_filter.isEmpty() || m_sections[i].label.name.contains(m_filter, Qt::CaseInsensitive))
            m_rows.push_back(int(i));
}

int OutlineModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant OutlineModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const Section& s = sectionOfRow(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return QStringLiteral(":%1").arg(s.label.name);
    case Qt::ToolTipRole:
        return jumpedTo(index.row())
            ? QStringLiteral("Lines %1 to %2").arg(s.firstLine + 1).arg(s.lastLine + 1)
            : QStringLiteral("Lines %1 to %2; no GOTO or CALL jumps to this label").arg(s.firstLine + 1).arg(s.lastLine + 1);
    case JumpedToRole:
        return jumpedTo(index.row());
    case LineRole:
        return s.firstLine;
    default:
        return {};
    }
}

int OutlineModel::rowOfLine(int line) const
{
    // The last row whose section starts at or before the line, if the line is inside it.
    const auto it = std::upper_bound(m_rows.begin(), m_rows.end(), line,
                                     [this](int l, int i) { return l < m_sections[std::size_t(i)].firstLine; });
    if (it == m_rows.begin())
        return -1;
    const int row = int(it - m_rows.begin()) - 1;
    // A line in a section the filter hides lies past the end of the row found above it.
    return line <= sectionOfRow(row).lastLine ? row : -1;
}

} // namespace language
