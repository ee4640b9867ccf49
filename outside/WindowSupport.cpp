#include "outside/WindowSupport.h"

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>

namespace outside {

bool qsCenterFormEx(QWidget* window) {
    QScreen* screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    const QRect area = screen->availableGeometry();
    // Before the window is shown its frame is not known; the client size is near enough then.
    const QSize size = window->isVisible() ? window->frameGeometry().size() : window->size();
    window->move(area.x() + (area.width() - size.width()) / 2,
                 area.y() + (area.height() - size.height()) / 2);
    return true;
}

bool qsSetMenuJustify(QMainWindow* window, int position, bool flag) {
    QMenuBar* bar = window->menuBar();
    // A menu bar cannot right-justify one of its menus, but it can hold a widget in its right corner:
    // a second menu bar there carries the justified menus.
    auto* corner = qobject_cast<QMenuBar*>(bar->cornerWidget(Qt::TopRightCorner));
    if (!flag) {
        if (!corner)
            return false;
        const QList<QAction*> moved = corner->actions();
        for (QAction* action : moved) {
            corner->removeAction(action);
            bar->addAction(action);
        }
        return true;
    }

    const QList<QAction*> menus = bar->actions();
    if (position < 0 || position >= menus.size())
        return false;
    if (!corner) {
        corner = new QMenuBar(bar);
        corner->setObjectName(QStringLiteral("qsMenuJustifyCorner"));
        bar->setCornerWidget(corner, Qt::TopRightCorner);
    }
    QAction* action = menus[position];
    bar->removeAction(action);
    corner->addAction(action);
    corner->show();
    return true;
}

void qsHighlightText(QLineEdit* box) {
    box->selectAll();
}

QFont WindowFont() {
    static const bool haveTahoma = [] {
        const QString family = QStringLiteral("Tahoma");
        if (QFontDatabase::families().contains(family))
            return true;
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"));
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahomabd.ttf"));
        return QFontDatabase::families().contains(family);
    }();
    if (!haveTahoma)
        return QApplication::font();
    return QFont(QStringLiteral("Tahoma"), 9);
}

} // namespace outside
