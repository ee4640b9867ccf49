// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/common/SetHorizontalExtent.h"

#include <QComboBox>
#include <QListView>

namespace modMain {

bool SetHorizontalExtent(QWidget* control, qint32 pixels) {
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return SetHorizontalExtent(combo->view(), pixels);
    auto* list = qobject_cast<QListView*>(control);
    if (!list)
        return false;
    // Every line of the list takes the size of the grid, so the grid's width is how far the list
    // scrolls; a line never gets narrower than the view. The height stays a line's own.
    const int height = list->model() && list->model()->rowCount(list->rootIndex()) > 0
                           ? list->sizeHintForRow(0)
                           : list->fontMetrics().height();
    list->setGridSize(QSize(std::max(pixels, 1), std::max(height, 1)));
    return true;
}

} // namespace modMain
