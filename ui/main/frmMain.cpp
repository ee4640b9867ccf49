#include "ui/main/frmMain.h"

#include "linkbase/modXML.h"
#include "settings/modSettings.h"

#include <QCloseEvent>
#include <QLayout>
#include <QListView>
#include <QMenuBar>

namespace {
// 15 twips make one pixel.
constexpr int Px(int twips) {
    return twips / 15;
}
} // namespace

frmMain::frmMain(QWidget* parent)
    : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Skellion"));
    auto* client = new QWidget(this);
    client->setFixedSize(Px(7815), Px(5175));
    setCentralWidget(client);
    menuBar();

    lstPictures = new QListView(client);
    lstPictures->setGeometry(Px(60), Px(60), Px(2355), Px(2640));
    lstPictures->setSelectionMode(QAbstractItemView::SingleSelection);
    lstPictures->setUniformItemSizes(true);

    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

qint32 frmMain::ListCount() const {
    return lstPictures->model() ? lstPictures->model()->rowCount() : 0;
}

qint32 frmMain::ListIndex() const {
    const QModelIndex current = lstPictures->currentIndex();
    return current.isValid() && lstPictures->selectionModel()->isSelected(current) ? current.row() : -1;
}

qint32 frmMain::TopIndex() const {
    const QModelIndex top = lstPictures->indexAt(QPoint(0, 0));
    return top.isValid() ? top.row() : 0;
}

void frmMain::SelectLine(qint32 line) {
    if (lstPictures->model())
        lstPictures->setCurrentIndex(lstPictures->model()->index(line, 0));
}

void frmMain::ScrollToTop(qint32 line) {
    if (lstPictures->model())
        lstPictures->scrollTo(lstPictures->model()->index(line, 0), QAbstractItemView::PositionAtTop);
}

void frmMain::closeEvent(QCloseEvent* event) {
    modSettings::SaveSettings();
    modSettings::SaveListPosition(*this);
    modXML::SaveLinks();
    event->accept();
}
