// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractListModel>

#include <functional>
#include <memory>

class CLinks;

// The lines of the picture list: line i shows the image_name of entry i of the link base. The model
// holds nothing but the number of lines, which changes only when the list is refilled, so that entries
// merged into the base show only after the next refill.
class PictureListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // Shows the first Count() entries of links (none for nullptr).
    void Refill(std::shared_ptr<CLinks> links);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Lines can be dragged once the model is told what a drag of line row carries (nullptr: no drag).
    void SetDragData(std::function<QMimeData*(qint32 row)> build);
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

private:
    std::function<QMimeData*(qint32 row)> m_dragData;
    std::shared_ptr<CLinks> m_links;
    int m_count = 0;
};
