// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/common/WindowSupport.h"

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QProxyStyle>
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

namespace {

// A menu bar lays the menus after a separator out at its right end when its style says that it draws
// separators. They stay in the one bar, so Alt, the arrows and F10 reach them as any other.
class JustifyingStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_DrawMenuBarSeparator)
            return true;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

const char JustifiedMark[] = "qsMenuJustify";

} // namespace

bool qsSetMenuJustify(QMainWindow* window, int position, bool flag) {
    QMenuBar* bar = window->menuBar();
    QList<QAction*> actions = bar->actions();
    QAction* separator = nullptr;
    for (QAction* action : actions)
        if (action->property(JustifiedMark).toBool())
            separator = action;
    if (!flag) {
        if (!separator)
            return false;
        bar->removeAction(separator);
        delete separator;
        return true;
    }

    actions.removeOne(separator);
    if (position < 0 || position >= actions.size())
        return false;
    if (!separator) {
        separator = new QAction(bar);
        separator->setSeparator(true);
        separator->setProperty(JustifiedMark, true);
        auto* style = new JustifyingStyle;
        style->setParent(bar);
        bar->setStyle(style);
    }
    QAction* menu = actions[position];
    bar->removeAction(menu);
    if (!bar->actions().contains(separator))
        bar->addAction(separator);
    bar->addAction(menu);
    return true;
}

void qsHighlightText(QLineEdit* box) {
    box->selectAll();
}

QFont WindowFont() {
    // The font database keeps what it found and what was added: a second look costs a lookup.
    const QString family = QStringLiteral("Tahoma");
    bool haveTahoma = QFontDatabase::families().contains(family);
    if (!haveTahoma &&
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf")) >= 0) {
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahomabd.ttf"));
        haveTahoma = QFontDatabase::families().contains(family);
    }
    if (!haveTahoma)
        return QApplication::font();
    return QFont(QStringLiteral("Tahoma"), 9);
}

} // namespace outside
