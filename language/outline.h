// SPDX-License-Identifier: GPL-3.0-or-later
// The Outline panel's list: the labels of the text and the sections they start, in order,
// narrowed to those whose name holds a typed text, with the labels no jump reaches marked.
// A list model (no item objects), so that a hundred thousand labels cost a vector of them.
#pragma once

#include "language/reader.h"

#include <QAbstractListModel>
#include <vector>

namespace language {

class OutlineModel : public QAbstractListModel {
    Q_OBJECT
public:
    // Whether a label is jumped to, for the views (a true/false value).
    static constexpr int JumpedToRole = Qt::UserRole + 1;
    // The first line of the row's section (counted from 0).
    static constexpr int LineRole = Qt::UserRole + 2;

    explicit OutlineModel(QObject* parent = nullptr);

    // The sections and jumps of the text, read again.
    void setScript(const Script& script);
    // Only the labels whose name holds the text (letter case ignored); all for an empty one.
    void setFilter(const QString& text);
    QString filter() const { return m_filter; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const Section& sectionOfRow(int row) const { return m_sections[std::size_t(m_rows[std::size_t(row)])]; }
    bool jumpedTo(int row) const { return m_jumped[std::size_t(m_rows[std::size_t(row)])]; }
    // The row of the section that holds the line, or -1 (before the first label, or filtered out).
    int rowOfLine(int line) const;

private:
    void refilter();

    std::vector<Section> m_sections;
    std::vector<bool> m_jumped;
    std::vector<int> m_rows;   // indices into m_sections, in order
    QString m_filter;
};

} // namespace language
