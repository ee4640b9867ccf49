// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/PictureListModel.h"

#include "linkbase/CLinks.h"

// Refill swaps link base and line count inside one model reset; data then reads names from the
// base on demand.
void PictureListModel::Refill(std::shared_ptr<CLinks> links) {
    beginResetModel();
    m_links = std::move(links);
    m_count = m_links ? m_links->Count() : 0;
    endResetModel();
}

int PictureListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_count;
}

QVariant PictureListModel::data(const QModelIndex& index, int role) const {
    // A null m_links leaves m_count at 0, so the row check also guards the dereference below.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_count)
        return {};
    return m_links->Item(index.row())->image_name;
}
