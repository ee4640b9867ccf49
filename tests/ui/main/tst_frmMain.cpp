// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include "commands/CacheDownloads.h"
#include "commands/PictureCommands.h"
#include "files/FileServices.h"
#include "linkbase/CLinks.h"
#include "linkbase/modXML.h"
#include "panel/Panel.h"
#include "platform/SettingsStore.h"
#include "program/Startup.h"
#include "state/ProgramState.h"
#include "state/modMain.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/SecretService.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"
#include "ui/common/SetHorizontalExtent.h"
#include "ui/main/PictureBox.h"
#include "ui/main/frmMain.h"
#include "ui/upload/frmUploadImages.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

using skellion::test::ReadFile;
using skellion::test::ScriptedUi;
using skellion::test::SecretServiceAnswers;
using skellion::test::WriteFile;

namespace {

QString PictureAddress(int i) {
    return QStringLiteral("http://i.tarnlow.example/p/%1.jpg").arg(i);
}
// Has the same path as the picture's address on a different host, so a box that shows the wrong
// one of the two fails its comparison.
QString ThumbAddress(int i) {
    return QStringLiteral("http://t.tarnlow.example/p/%1.jpg").arg(i);
}

// A base of count entries named name0.jpg, name1.jpg, … unless names are given.
void MakeBase(ProgramState& state, int count, const QStringList& names = {}) {
    state.BaseLinks = std::make_shared<CLinks>();
    for (int i = 0; i < count; ++i) {
        const QString key = QStringLiteral("history(%1).").arg(i);
        state.BaseLinks->AddEntry(key + QStringLiteral("image_link"), PictureAddress(i));
        state.BaseLinks->AddEntry(key + QStringLiteral("thumb_link"), ThumbAddress(i));
        state.BaseLinks->AddEntry(key + QStringLiteral("image_name"),
                                  i < names.size() ? names[i] : QStringLiteral("name%1.jpg").arg(i));
        state.BaseLinks->AddEntry(key + QStringLiteral("Location"), QStringLiteral("Анна"));
    }
}

// Gives the texts in the order in which the boxes stand in the window, which is also the order of
// the expected lists.
QStringList BoxTexts(const frmMain& w) {
    return {w.txtDirectLink->text(),  w.txtThumbLink->text(), w.txtBBPicture->text(), w.txtBBThumb->text(),
            w.txtHTMLPicture->text(), w.txtHTMLThumb->text(), w.txtLocation->text()};
}

// A picture whose column x has the colour (x, 255 - x, 7), so that a pixel tells which column it shows.
QImage ColumnPicture(int width, int height) {
    // The colour formula holds for widths up to 256, since x and 255 - x both have to stay within
    // 0 to 255. The widest picture used here is 200.
    QImage picture(width, height, QImage::Format_RGB32);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            picture.setPixel(x, y, qRgb(x, 255 - x, 7));
    return picture;
}

} // namespace

class tst_frmMain : public QObject {
    Q_OBJECT

    ProgramState state;

    std::unique_ptr<ScriptedUi> m_ui;

    std::unique_ptr<frmMain> Open(bool activate = false) {
        auto w = std::make_unique<frmMain>(state);
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get()))
            qFatal("the window was not shown");
        if (activate) {
            w->activateWindow();
            if (!QTest::qWaitForWindowActive(w.get()))
                qFatal("the window did not become active");
        }
        return w;
    }

    // The point is in viewport coordinates, as visualRect() gives them, so mouse events that use
    // it have to go to the viewport and not to the list itself.
    static QPoint LineCentre(const frmMain& w, int line) {
        return w.lstPictures->visualRect(w.lstPictures->model()->index(line, 0)).center();
    }

private Q_SLOTS:
    void initTestCase() {
        m_ui = std::make_unique<ScriptedUi>(state);
        QVERIFY(modMain::InitDataLocations(state));
        QVERIFY(m_ui->boxes.isEmpty());
    }

    void init() {
        m_ui->boxes.clear();
        m_ui->answers.clear();
        outside::SettingsStore settings;
        settings.RemoveSetting(QStringLiteral("List"), QStringLiteral("Last Selected"));
        settings.RemoveSetting(QStringLiteral("List"), QStringLiteral("Top Index"));
        settings.RemoveSetting(QStringLiteral("Registry"), QStringLiteral("File"));
        for (const QString& folder : {state.ThumbsFolder, state.XmlFolder}) {
            QDir dir(folder);
            for (const QString& name : dir.entryList(QDir::Files))
                dir.remove(name);
        }
        MakeBase(state, 3);
    }

    // Rectangles are in pixels relative to the parent widget. At 15 twips to the pixel the panel's
    // 5775 x 795 twips make 385 x 53; its corner follows from (521 - 385) / 2 = 68 and (345 - 53)
    // / 2 = 146.
    void controlsAtTheirPlaces_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("lstPictures") << QStringLiteral("lstPictures") << QRect(4, 4, 157, 176);
        QTest::newRow("picThumb") << QStringLiteral("picThumb") << QRect(4, 184, 157, 157);
        QTest::newRow("txtDirectLink") << QStringLiteral("txtDirectLink") << QRect(168, 20, 345, 21);
        QTest::newRow("txtThumbLink") << QStringLiteral("txtThumbLink") << QRect(168, 64, 345, 21);
        QTest::newRow("txtBBPicture") << QStringLiteral("txtBBPicture") << QRect(168, 108, 345, 21);
        QTest::newRow("txtBBThumb") << QStringLiteral("txtBBThumb") << QRect(168, 152, 345, 21);
        QTest::newRow("txtHTMLPicture") << QStringLiteral("txtHTMLPicture") << QRect(168, 196, 345, 21);
        QTest::newRow("txtHTMLThumb") << QStringLiteral("txtHTMLThumb") << QRect(168, 240, 345, 21);
        QTest::newRow("txtLocation") << QStringLiteral("txtLocation") << QRect(168, 284, 345, 21);
        QTest::newRow("cmdAdd") << QStringLiteral("cmdAdd") << QRect(424, 316, 93, 25);
        // 5775 x 795 twips, centred in the client area of 521 x 345.
        QTest::newRow("pnlProgress") << QStringLiteral("pnlProgress") << QRect(68, 146, 385, 53);
        // Measured from the panel's corner, with 8 pixels left free on each side: 8 + 369 + 8 =
        // 385 and 8 + 37 + 8 = 53.
        QTest::newRow("lblProgress, inside the panel")
            << QStringLiteral("lblProgress") << QRect(8, 8, 369, 37);
    }

    void controlsAtTheirPlaces() {
        QFETCH(QString, control);
        QFETCH(QRect, geometry);
        const auto w = Open();
        // Looks the widget up by its object name, so each control has to carry the name of its
        // member. A control without one gives a null pointer here.
        auto* widget = w->findChild<QWidget*>(control);
        QVERIFY(widget);
        QCOMPARE(widget->geometry(), geometry);
    }

    void windowAndCaptions() {
        MakeBase(state, 0);
        const auto w = Open();
        QCOMPARE(w->windowTitle(), QStringLiteral("Skellion"));
        QCOMPARE(w->centralWidget()->size(), QSize(521, 345));
        QCOMPARE(w->centralWidget()->y(), w->menuBar()->height());
        QCOMPARE(w->minimumSize(), w->maximumSize());
        QVERIFY(w->pnlProgress->isHidden());
        QCOMPARE(w->pnlProgress->BorderStyle(), PanelControl::pbs3DRaised);
        QCOMPARE(w->lblProgress->text(), QStringLiteral("..."));
        QCOMPARE(w->cmdAdd->text(), QStringLiteral("Дополнить"));

        const struct {
            int tag;
            const char* caption;
            int top;
        } labels[] = {
            {0, "Прямая ссылка:", 4},
            {1, "Ссылка на предпросмотр:", 48},
            {3, "Картинка для форумов:", 92},
            {2, "Предпросмотр для форумов:", 136},
            {5, "Картинка для сайтов (HTML):", 180},
            {4, "Предпросмотр для сайтов (HTML):", 224},
            {6, "Владелец:", 268},
            {7, "<-- Правый клик - меню ^_^", 324},
        };
        for (const auto& label : labels) {
            QCOMPARE(w->lblTag[label.tag]->text(), QString::fromUtf8(label.caption));
            QCOMPARE(w->lblTag[label.tag]->pos(), QPoint(168, label.top));
            // A caption fits its text and stands directly above its box.
            QVERIFY(w->lblTag[label.tag]->width() >= w->lblTag[label.tag]->sizeHint().width());
        }
        QVERIFY(w->lblTag[0]->geometry().bottom() < w->txtDirectLink->y());
        QVERIFY(w->lblTag[6]->geometry().bottom() < w->txtLocation->y());
    }

    // Walks the Tab chain once around. The list stands at both ends of the array, which checks
    // that Tab on the button leads back to the start.
    void focusOrder() {
        const auto w = Open(true);
        QWidget* const order[] = {w->lstPictures, w->txtDirectLink,  w->txtThumbLink, w->txtBBPicture,
                                  w->txtBBThumb,  w->txtHTMLPicture, w->txtHTMLThumb, w->txtLocation,
                                  w->picThumb,    w->cmdAdd,         w->lstPictures};
        w->lstPictures->setFocus();
        for (QWidget* expected : order) {
            QCOMPARE(QApplication::focusWidget(), expected);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
    }

    void menus_data() {
        QTest::addColumn<int>("menu");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("caption"); // "-" for a separator
        QTest::addColumn<QKeySequence>("shortcut");
        const QKeySequence none;
        const struct {
            int menu;
            int index;
            const char* caption;
            QKeySequence shortcut;
        } items[] = {
            {0, 0, "Открыть картинку\tEnter", none},
            {0, 1, "-", none},
            {0, 2, "Скачать предпросмотр", none},
            {0, 3, "Скачать картинку", none},
            {0, 4, "-", none},
            {0, 5, "Скачать все предпросмотры", none},
            {0, 6, "Скачать все картинки", none},
            {0, 7, "-", none},
            {0, 8, "Скачать все отсутствующие предпросмотры", none},
            {0, 9, "Скачать все отсутствующие картинки", none},
            {0, 10, "-", none},
            {0, 11, "Скачать все отсутствующие предпросмотры с текущего", none},
            {0, 12, "Скачать все отсутствующие картинки с текущей", none},
            {0, 13, "-", none},
            {0, 14, "Удалить предпросмотр", none},
            {0, 15, "Удалить картинку", none},
            {0, 16, "-", none},
            {0, 17, "Импортировать предпросмотр...", none},
            {0, 18, "Импортировать картинку...\tIns", none},
            {0, 19, "Копировать как", none},
            {0, 20, "-", none},
            {0, 21, "Удалить из базы\tDel", none},
            {0, 22, "Удалить с сервера", none},
            {1, 0, "Экспорт из реестра", QKeySequence(Qt::Key_F5)},
            {1, 1, "Закачать на сервер...", QKeySequence(Qt::Key_F6)},
            {1, 2, "-", none},
            {1, 3, "Импорт файла синхронизации...", QKeySequence(Qt::Key_F3)},
            {1, 4, "Проверка файла синхронизации...", none},
            {1, 5, "Экспорт файла синхронизации...", QKeySequence(Qt::Key_F2)},
            {1, 6, "Закачать из буфера обмена", none},
            {1, 7, "Найти...", QKeySequence(Qt::CTRL | Qt::Key_F)},
            {2, 0, "Прокси-сервер...", none},
            {2, 1, "Параметры авторизации...", none},
            {2, 2, "Прочие настройки...", none},
            {2, 3, "Серверы...", none},
            {3, 0, "&Содержание...", QKeySequence(Qt::Key_F1)},
            {3, 3, "-", none},
            {3, 6, "&О программе...", QKeySequence(Qt::SHIFT | Qt::Key_F1)},
        };
        for (const auto& item : items)
            QTest::addRow("%d.%d %s", item.menu, item.index, item.caption)
                << item.menu << item.index << QString::fromUtf8(item.caption) << item.shortcut;
    }

    void menus() {
        QFETCH(int, menu);
        QFETCH(int, index);
        QFETCH(QString, caption);
        QFETCH(QKeySequence, shortcut);
        const auto w = Open();

        QAction* action = nullptr;
        switch (menu) {
        case 0:
            action = w->mnuContext[index];
            break;
        case 1:
            action = w->mnuContextAdd[index];
            break;
        case 2:
            action = w->mnuSettings[index];
            break;
        default:
            action = w->mnuHelp[index];
            break;
        }
        QVERIFY(action);
        if (caption == u"-")
            QVERIFY(action->isSeparator());
        else
            QCOMPARE(action->text(), caption);
        // Compared for separators too; they expect the empty sequence.
        QCOMPARE(action->shortcut(), shortcut);

        // Each menu holds its array's items in the order of their indices.
        QList<QAction*> expected;
        // The complete array is expected, so an item added to the menu but not to the array, or
        // placed out of order, fails here for whichever row is running.
        for (QAction* a : w->mnuContext)
            expected.append(a);
        QCOMPARE(w->mnuContextMain[0]->actions(), expected);
        QCOMPARE(w->mnuContextMain[3]->actions(),
                 (QList<QAction*>{w->mnuHelp[0], w->mnuHelp[3], w->mnuHelp[6]}));
    }

    void helpMenuAtTheRightEnd() {
        const auto w = Open();
        QCOMPARE(w->mnuContextMain[0]->title(), QStringLiteral("Картинка"));
        QCOMPARE(w->mnuContextMain[1]->title(), QStringLiteral("База"));
        QCOMPARE(w->mnuContextMain[2]->title(), QStringLiteral("Настройки"));
        QCOMPARE(w->mnuContextMain[3]->title(), QStringLiteral("Справка"));
        // One bar, so that Alt, the arrows and F10 reach Справка as any other menu.
        QMenuBar* bar = w->menuBar();
        // Separators are left out of the comparison, so the bar may contain one without failing
        // the check on the order of the four menus.
        QList<QAction*> menus;
        for (QAction* action : bar->actions())
            if (!action->isSeparator())
                menus.append(action);
        QCOMPARE(menus,
                 (QList<QAction*>{w->mnuContextMain[0]->menuAction(), w->mnuContextMain[1]->menuAction(),
                                  w->mnuContextMain[2]->menuAction(), w->mnuContextMain[3]->menuAction()}));
        const QRect help = bar->actionGeometry(w->mnuContextMain[3]->menuAction());
        // Allows a margin of up to 12 pixels at the right edge. The next check asks for a gap of
        // more than 40 pixels after the settings menu, which ordinary spacing between neighbours
        // would not give.
        QVERIFY(help.right() >= bar->width() - 12);
        QVERIFY(help.left() > bar->actionGeometry(w->mnuContextMain[2]->menuAction()).right() + 40);
    }

    void selectingALineShowsItsCodes() {
        QStringList names;
        for (int i = 0; i < 10; ++i)
            names << QStringLiteral("n%1.png").arg(i);
        names[2] = QStringLiteral("a.jpg");
        MakeBase(state, 10, names);
        const auto w = Open();

        QTest::mouseClick(w->lstPictures->viewport(), Qt::LeftButton, {}, LineCentre(*w, 2));
        QCOMPARE(w->ListIndex(), 2);
        QCOMPARE(w->windowTitle(), QStringLiteral("Skellion - [3/10: a.jpg]"));
        QCOMPARE(BoxTexts(*w),
                 (QStringList{
                     PictureAddress(2), ThumbAddress(2),
                     QStringLiteral("[IMG]") + PictureAddress(2) + QStringLiteral("[/IMG]"),
                     QStringLiteral("[URL=") + PictureAddress(2) + QStringLiteral("][IMG]") +
                         ThumbAddress(2) + QStringLiteral("[/IMG][/URL]"),
                     QStringLiteral("<IMG SRC=\"") + PictureAddress(2) + QStringLiteral("\" BORDER=\"0\">"),
                     QStringLiteral("<A HREF=\"") + PictureAddress(2) + QStringLiteral("\"><IMG SRC=\"") +
                         ThumbAddress(2) + QStringLiteral("\" BORDER=\"0\"></A>"),
                     QStringLiteral("Анна")}));
    }

    void firstOpeningSelectsTheFirstLine() {
        const auto w = Open();
        QCOMPARE(w->ListIndex(), 0);
        QCOMPARE(w->TopIndex(), 0);
        QCOMPARE(w->windowTitle(), QStringLiteral("Skellion - [1/3: name0.jpg]"));
        QCOMPARE(w->txtDirectLink->text(), PictureAddress(0));
    }

    void storedPositionIsRestoredAtOpening() {
        MakeBase(state, 100);
        outside::SettingsStore settings;
        settings.WriteSetting(QStringLiteral("List"), QStringLiteral("Last Selected"), 1, 40);
        settings.WriteSetting(QStringLiteral("List"), QStringLiteral("Top Index"), 1, 35);
        const auto w = Open();
        QCOMPARE(w->ListIndex(), 40);
        QCOMPARE(w->TopIndex(), 35);
        QCOMPARE(w->windowTitle(), QStringLiteral("Skellion - [41/100: name40.jpg]"));
    }

    void selectionRestoredAfterRefill() {
        MakeBase(state, 10);
        const auto w = Open();
        w->SelectLine(5);
        for (QLineEdit* box : {w->txtDirectLink, w->txtLocation})
            box->clear();
        w->setWindowTitle(QStringLiteral("Skellion"));

        // Entries merged into the base show only after the refill.
        state.BaseLinks->AddEntry(QStringLiteral("new.image_link"), QStringLiteral("http://i/new.jpg"));
        state.BaseLinks->AddEntry(QStringLiteral("new.image_name"), QStringLiteral("new.jpg"));
        QCOMPARE(w->ListCount(), 10);
        w->RefreshList();

        QCOMPARE(w->ListCount(), 11);
        QCOMPARE(w->ListIndex(), 5);
        QCOMPARE(w->windowTitle(), QStringLiteral("Skellion - [6/11: name5.jpg]"));
        QCOMPARE(w->txtDirectLink->text(), PictureAddress(5));
        QCOMPARE(w->txtLocation->text(), QStringLiteral("Анна"));
    }

    void emptyBase() {
        MakeBase(state, 0);
        const auto w = Open();
        QCOMPARE(w->ListCount(), 0);
        QCOMPARE(w->windowTitle(), QStringLiteral("Skellion"));
        QVERIFY(!w->lstPictures->isEnabled());
        QVERIFY(!w->picThumb->isEnabled());
        for (const QString& text : BoxTexts(*w))
            QVERIFY(text.isEmpty());
        for (QLineEdit* box : w->findChildren<QLineEdit*>())
            QVERIFY(!box->isEnabled());
        QVERIFY(!w->mnuContextMain[0]->menuAction()->isEnabled());
        for (int i = 1; i < 4; ++i)
            QVERIFY(w->mnuContextMain[i]->menuAction()->isEnabled());
        QVERIFY(w->cmdAdd->isEnabled());

        // "Дополнить" and its menu item work; with no history they say so.
        QTest::mouseClick(w->cmdAdd, Qt::LeftButton);
        w->mnuContextAdd[0]->trigger();
        QCOMPARE(m_ui->Texts(),
                 QStringList(2, QStringLiteral("Загруженных на Tarnlow картинок не обнаружено.")));
        QCOMPARE(m_ui->boxes[0].style, outside::BoxStyle(16));
        // Nothing was backed up or saved.
        QVERIFY(QDir(state.XmlFolder).entryList(QDir::Files).isEmpty());
    }

    // The expected offset is half of what is left of the inner area, cut towards zero. A height of
    // 30 gives (153 - 30) / 2 = 61, a height of 100 gives 26. A picture larger than the area gives
    // a negative offset and loses that many pixels on the left or at the top.
    void thumbnail_data() {
        QTest::addColumn<QString>("file"); // "none", "broken" or "picture"
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QPoint>("offset");
        QTest::newRow("no file: black") << QStringLiteral("none") << QSize() << QColor(Qt::black) << QPoint();
        QTest::newRow("a file that does not load: red")
            << QStringLiteral("broken") << QSize() << QColor(255, 0, 0) << QPoint();
        // The inner area of the box is 153 x 153.
        QTest::newRow("smaller: centred")
            << QStringLiteral("picture") << QSize(51, 30) << QColor(Qt::black) << QPoint(51, 61);
        // 153 - 50 = 103, and half of it is cut to 51, the same offset as for a width of 51.
        QTest::newRow("odd difference drops the remainder")
            << QStringLiteral("picture") << QSize(50, 30) << QColor(Qt::black) << QPoint(51, 61);
        QTest::newRow("10 pixels wider: 5 cut on the left")
            << QStringLiteral("picture") << QSize(163, 100) << QColor(Qt::black) << QPoint(-5, 26);
        // 153 - 164 = -11, which halves to -5 and not to -6: the division cuts towards zero and
        // does not round down.
        QTest::newRow("11 pixels wider: 5 cut on the left")
            << QStringLiteral("picture") << QSize(164, 100) << QColor(Qt::black) << QPoint(-5, 26);
        // Here (153 - 200) / 2 gives -23 and (153 - 173) / 2 gives -10, so the picture is cut in
        // both directions.
        QTest::newRow("larger both ways")
            << QStringLiteral("picture") << QSize(200, 173) << QColor(Qt::black) << QPoint(-23, -10);
    }

    void thumbnail() {
        QFETCH(QString, file);
        QFETCH(QSize, picture);
        QFETCH(QColor, background);
        QFETCH(QPoint, offset);
        const QString path = state.ThumbCachePath(ThumbAddress(1));
        if (file == u"broken")
            WriteFile(path, QByteArray(QByteArrayLiteral("\x89PNG\r\n\x1a\n") + QByteArray(64, 'x')));
        else if (file == u"picture")
            QVERIFY(ColumnPicture(picture.width(), picture.height()).save(path, "PNG"));

        const auto w = Open();
        w->SelectLine(1);
        QCOMPARE(w->picThumb->InnerSize(), QSize(153, 153));
        const QRect inner = w->picThumb->contentsRect();
        const QImage shot = w->picThumb->grab().toImage();
        const auto at = [&](int x, int y) { return QColor(shot.pixel(inner.x() + x, inner.y() + y)); };

        if (file != u"picture") {
            QCOMPARE(w->picThumb->BackColor(), background);
            QVERIFY(w->picThumb->Picture().isNull());
            for (const QPoint p : {QPoint(0, 0), QPoint(76, 76), QPoint(152, 152)})
                QCOMPARE(at(p.x(), p.y()), background);
            return;
        }
        QCOMPARE(w->picThumb->PictureOffset(), offset);
        // The picture's first visible column is the one the offset cuts it at; nothing is scaled.
        const int firstColumn = std::max(0, -offset.x());
        const int y = std::max(0, offset.y());
        QCOMPARE(at(std::max(0, offset.x()), y), QColor(firstColumn, 255 - firstColumn, 7));
        QCOMPARE(at(std::max(0, offset.x()) + 10, y), QColor(firstColumn + 10, 255 - firstColumn - 10, 7));
        if (offset.x() > 0)
            QCOMPARE(at(offset.x() - 1, y), QColor(Qt::black));
        if (offset.y() > 0)
            QCOMPARE(at(std::max(0, offset.x()), offset.y() - 1), QColor(Qt::black));
    }

    void thumbnailOfAnEntryWithoutThumbnailAddress() {
        MakeBase(state, 0);
        state.BaseLinks->AddEntry(QStringLiteral("history(0).image_link"), PictureAddress(9));
        state.BaseLinks->AddEntry(QStringLiteral("history(0).image_name"), QStringLiteral("9.jpg"));
        QVERIFY(ColumnPicture(20, 20).save(state.PictureCachePath(PictureAddress(9)), "PNG"));
        auto w = Open();
        QCOMPARE(w->picThumb->Picture().isNull(), true);

        // Once the picture's own address is in the thumbnail cache, it shows.
        QVERIFY(ColumnPicture(20, 20).save(state.ThumbCachePath(PictureAddress(9)), "PNG"));
        w->lstPictures_Click();
        QCOMPARE(w->picThumb->Picture().size(), QSize(20, 20));
        QCOMPARE(w->picThumb->PictureOffset(), QPoint(66, 66));
        QFile::remove(state.PictureCachePath(PictureAddress(9)));
    }

    // The selected line names no entry once the base behind the list is a shorter one.
    void thumbnailOfALineBeyondTheBaseStaysBlack() {
        QVERIFY(ColumnPicture(20, 20).save(state.ThumbCachePath(ThumbAddress(2)), "PNG"));
        const auto w = Open();
        w->SelectLine(2);
        QCOMPARE(w->picThumb->Picture().size(), QSize(20, 20));

        MakeBase(state, 1);
        w->ShowThumbnail();
        QCOMPARE(w->picThumb->BackColor(), QColor(Qt::black));
        QVERIFY(w->picThumb->Picture().isNull());
    }

    // Pops up the menus by mouse press and checks which one appears over which control. The first
    // item is the menu's default action only while it is open this way, and is reset when the menu
    // hides; opened from the menu bar the same menu should have none.
    void rightClickMenus() {
        const auto w = Open();
        QMenu* picture = w->mnuContextMain[0];
        QMenu* base = w->mnuContextMain[1];

        // Below the last line the last line is selected first.
        QVERIFY(w->lstPictures->viewport()->height() > LineCentre(*w, 2).y() + 40);
        // Aims 40 pixels below the centre of the last line, which the check before has shown to be
        // still inside the list.
        QTest::mousePress(w->lstPictures->viewport(), Qt::RightButton, {}, LineCentre(*w, 2) + QPoint(0, 40));
        QCOMPARE(w->ListIndex(), 2);
        QCOMPARE(w->windowTitle(), QStringLiteral("Skellion - [3/3: name2.jpg]"));
        QVERIFY(picture->isVisible());
        QCOMPARE(picture->defaultAction(), w->mnuContext[0]);
        picture->hide();
        QCOMPARE(picture->defaultAction(), nullptr);

        // A right click on another line moves the selection there before the menu shows, so the
        // menu acts on the line under the mouse.
        QTest::mousePress(w->lstPictures->viewport(), Qt::RightButton, {}, LineCentre(*w, 1));
        QCOMPARE(w->ListIndex(), 1);
        QVERIFY(picture->isVisible());
        picture->hide();

        // With a modifier held nothing pops up.
        QTest::mousePress(w->lstPictures->viewport(), Qt::RightButton, Qt::ShiftModifier, LineCentre(*w, 0));
        QVERIFY(!picture->isVisible());
        QTest::mouseRelease(w->lstPictures->viewport(), Qt::RightButton, Qt::ShiftModifier,
                            LineCentre(*w, 0));

        QTest::mousePress(w->picThumb, Qt::RightButton, {}, QPoint(20, 20));
        QVERIFY(picture->isVisible());
        QCOMPARE(picture->defaultAction(), w->mnuContext[0]);
        picture->hide();

        // The button shows the base menu and not the picture menu.
        QTest::mousePress(w->cmdAdd, Qt::RightButton, {}, QPoint(5, 5));
        QVERIFY(base->isVisible());
        QCOMPARE(base->defaultAction(), w->mnuContextAdd[0]);
        base->hide();
        QCOMPARE(base->defaultAction(), nullptr);
        QVERIFY(m_ui->boxes.isEmpty());
    }

    void deleteFromServerOnlyForAnEntryWithItsAddress() {
        state.BaseLinks->Item(1)->delete_link = QStringLiteral("https://host.example/delete/1");
        const auto w = Open();
        QMenu* picture = w->mnuContextMain[0];
        QAction* item = w->mnuContext[PictureCommands::DeleteFromServerItem];
        for (const int line : {0, 1, 2}) {
            QTest::mousePress(w->lstPictures->viewport(), Qt::RightButton, {}, LineCentre(*w, line));
            QVERIFY(picture->isVisible());
            QCOMPARE(item->isEnabled(), line == 1);
            picture->hide();
        }
        QVERIFY(m_ui->boxes.isEmpty());
    }

    // The list and the thumbnail both trigger the first item of the picture menu, so one spy on
    // that action counts both double clicks.
    void doubleClickOpensThePicture() {
        const auto w = Open();
        QSignalSpy open(w->mnuContext[0], &QAction::triggered);
        QTest::mouseDClick(w->lstPictures->viewport(), Qt::LeftButton, {}, LineCentre(*w, 1));
        QTest::mouseDClick(w->picThumb, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(open.count(), 2);
    }

    // The steps stop at both ends and do not wrap around. No selection counts as -1, so Down goes
    // from there to -1 + 1 = 0, while Up has nowhere to go and leaves it at -1.
    void codeBoxSteps_data() {
        QTest::addColumn<int>("start"); // -1: no line selected
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("after");
        QTest::newRow("Up on the first line") << 0 << int(Qt::Key_Up) << 0;
        QTest::newRow("Down on the last line") << 2 << int(Qt::Key_Down) << 2;
        QTest::newRow("Up with no line selected") << -1 << int(Qt::Key_Up) << -1;
        QTest::newRow("Down with no line selected") << -1 << int(Qt::Key_Down) << 0;
        QTest::newRow("Up in the middle") << 1 << int(Qt::Key_Up) << 0;
        QTest::newRow("Down in the middle") << 1 << int(Qt::Key_Down) << 2;
    }

    void codeBoxSteps() {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, after);
        const auto w = Open(true);
        // clear() drops the current index as well as the selection; clearSelection() would leave
        // the current index standing.
        if (start < 0)
            w->lstPictures->selectionModel()->clear();
        else
            w->SelectLine(start);
        w->txtHTMLThumb->setFocus();
        QCOMPARE(QApplication::focusWidget(), w->txtHTMLThumb);
        // Kept for the rows in which the line does not change, where the text of the box must not
        // change either.
        const QString before = w->txtHTMLThumb->text();

        QTest::keyClick(w->txtHTMLThumb, Qt::Key(key));
        QCOMPARE(w->ListIndex(), after);
        QCOMPARE(QApplication::focusWidget(), w->txtHTMLThumb);
        if (after == start) {
            QCOMPARE(w->txtHTMLThumb->text(), before);
        } else {
            QCOMPARE(w->windowTitle(),
                     QStringLiteral("Skellion - [%1/3: name%2.jpg]").arg(after + 1).arg(after));
            QVERIFY(w->txtHTMLThumb->text().contains(ThumbAddress(after)));
            // The box got the focus again and selected its new text.
            QCOMPARE(w->txtHTMLThumb->selectedText(), w->txtHTMLThumb->text());
        }
    }

    void downWalksTheBase() {
        MakeBase(state, 6);
        const auto w = Open(true);
        w->txtHTMLThumb->setFocus();
        for (int line = 1; line < 6; ++line) {
            QTest::keyClick(w->txtHTMLThumb, Qt::Key_Down);
            QCOMPARE(w->windowTitle(),
                     QStringLiteral("Skellion - [%1/6: name%2.jpg]").arg(line + 1).arg(line));
            QVERIFY(w->txtHTMLThumb->text().contains(ThumbAddress(line)));
        }
        QTest::keyClick(w->txtHTMLThumb, Qt::Key_Down);
        QCOMPARE(w->ListIndex(), 5);
        // With a modifier held the list stays.
        QTest::keyClick(w->txtHTMLThumb, Qt::Key_Up, Qt::ShiftModifier);
        QCOMPARE(w->ListIndex(), 5);
    }

    // Compares the ways in which a box can get its selection: new text while the focus is
    // elsewhere, a mouse click, and Tab.
    void boxSelection() {
        const auto w = Open(true);
        // The focus is put on the list first, so that the change of line sets the boxes' text
        // while none of them has the focus.
        w->lstPictures->setFocus();
        w->SelectLine(1);
        // A text set while the box has no focus: caret at its end, nothing selected.
        QVERIFY(!w->txtBBThumb->hasSelectedText());
        QCOMPARE(w->txtBBThumb->cursorPosition(), w->txtBBThumb->text().size());

        // A plain QLineEdit would put the caret where it was clicked with nothing selected; here
        // the click has to select the whole text, ready to be copied.
        QTest::mouseClick(w->txtBBThumb, Qt::LeftButton, {}, QPoint(30, 10));
        QCOMPARE(QApplication::focusWidget(), w->txtBBThumb);
        QCOMPARE(w->txtBBThumb->selectedText(), w->txtBBThumb->text());

        QTest::keyClick(w->txtBBThumb, Qt::Key_Tab);
        QCOMPARE(w->txtHTMLPicture->selectedText(), w->txtHTMLPicture->text());
    }

    // Sends the keys to different controls, since they have to work wherever the focus is. Return
    // and the keypad's Enter give the two openings and Insert the one import. Return with Ctrl
    // held is not counted.
    void keys() {
        const auto w = Open(true);
        QSignalSpy open(w->mnuContext[0], &QAction::triggered);
        QSignalSpy import(w->mnuContext[18], &QAction::triggered);
        QTest::keyClick(w->lstPictures, Qt::Key_Return);
        QTest::keyClick(w->txtLocation, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(w->picThumb, Qt::Key_Insert);
        QTest::keyClick(w->lstPictures, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(open.count(), 2);
        QCOMPARE(import.count(), 1);

        // In the transfer state the same keys must do nothing. They go to the button because it is
        // the control that stays enabled.
        w->DownloadMode(true);
        QTest::keyClick(w->cmdAdd, Qt::Key_Return);
        QTest::keyClick(w->cmdAdd, Qt::Key_Insert);
        QCOMPARE(open.count(), 2);
        QCOMPARE(import.count(), 1);
        w->DownloadMode(false);
    }

    void escCloses() {
        MakeBase(state, 5);
        const auto w = Open(true);
        w->SelectLine(3);
        QTest::keyClick(w->lstPictures, Qt::Key_Escape);
        QVERIFY(!w->isVisible());
        // The unload saved the list position and the base.
        const outside::SettingsStore settings;
        QCOMPARE(settings.ReadSetting(QStringLiteral("List"), QStringLiteral("Last Selected"), 1, -1).toInt(),
                 3);
        QVERIFY(ReadFile(state.LinksXmlPath).contains("name4.jpg"));
    }

    // A close after only the list position moved stores the position and leaves Links.XML as it was.
    void closeLeavesAnUnchangedBaseAlone() {
        MakeBase(state, 5);
        QVERIFY(modXML::SaveLinks(state).Ok());
        const QByteArray saved = ReadFile(state.LinksXmlPath);
        const std::optional<outside::FileServices::Stamp> before =
            outside::FileServices::StampOf(state.LinksXmlPath);
        const auto w = Open(true);
        w->SelectLine(2);
        QVERIFY(w->close());
        QCOMPARE(outside::SettingsStore()
                     .ReadSetting(QStringLiteral("List"), QStringLiteral("Last Selected"), 1, -1)
                     .toInt(),
                 2);
        QCOMPARE(ReadFile(state.LinksXmlPath), saved);
        QVERIFY(outside::FileServices::StampOf(state.LinksXmlPath) == before);
    }

    // Run on its own, with the session bus pointed nowhere (see CMakeLists.txt).
    void closeWithoutSecretServiceTellsOnceThatThePasswordIsNotStored() {
        if (SecretServiceAnswers())
            QSKIP("a Secret Service answers; this case runs as tst_frmMain_noSecretService");
        state.AccountLogin = QStringLiteral("user");
        state.AccountPassword = QStringLiteral("new password");
        for (int run = 0; run < 2; ++run) {
            const auto w = Open();
            QVERIFY(w->close());
        }
        QCOMPARE(m_ui->Texts(), QStringList{QStringLiteral(
                                    "Не удалось сохранить пароль: хранилище паролей недоступно. При "
                                    "следующем запуске программы пароль нужно будет ввести заново.")});
        QCOMPARE(m_ui->boxes.constFirst().style, outside::BoxStyle(16));
        QVERIFY(ReadFile(state.LinksXmlPath).contains("name2.jpg"));
    }

    void transferState() {
        const auto w = Open(true);
        w->lstPictures->setFocus();
        w->DownloadMode(true);
        QVERIFY(w->InTransfer);
        QVERIFY(!w->Downloads->StopRequested());
        QVERIFY(w->pnlProgress->isVisible());
        QCOMPARE(w->lblProgress->text(), QStringLiteral("..."));
        QVERIFY(!w->lstPictures->isEnabled());
        QVERIFY(!w->picThumb->isEnabled());
        QVERIFY(!w->txtDirectLink->isEnabled());
        for (QMenu* menu : w->mnuContextMain)
            QVERIFY(!menu->menuAction()->isEnabled());
        QVERIFY(w->cmdAdd->isEnabled());

        // Esc only asks the transfer to stop; closing is refused.
        QTest::keyClick(w->cmdAdd, Qt::Key_Escape);
        QVERIFY(w->Downloads->StopRequested());
        QVERIFY(w->isVisible());
        QVERIFY(!w->close());
        QVERIFY(w->isVisible());
        QVERIFY(!QFile::exists(state.LinksXmlPath));

        // A refill meanwhile (an import through "Дополнить") keeps the transfer state.
        w->RefreshList();
        QVERIFY(!w->lstPictures->isEnabled());
        QVERIFY(!w->mnuContextMain[1]->menuAction()->isEnabled());

        w->DownloadMode(false);
        QVERIFY(!w->InTransfer);
        QVERIFY(w->pnlProgress->isHidden());
        QCOMPARE(w->lblProgress->text(), QString());
        QVERIFY(w->lstPictures->isEnabled());
        QVERIFY(w->txtDirectLink->isEnabled());
        for (QMenu* menu : w->mnuContextMain)
            QVERIFY(menu->menuAction()->isEnabled());
        QVERIFY(w->close());
    }

    void addTwice() {
        MakeBase(state, 0);
        outside::SettingsStore().WriteSetting(QStringLiteral("Registry"), QStringLiteral("File"), 0,
                                              QStringLiteral(SKELLION_TEST_DATA "/registry/user.reg"));
        const auto w = Open(true);
        QTest::mouseClick(w->cmdAdd, Qt::LeftButton);
        QCOMPARE(m_ui->Texts(), QStringList{QStringLiteral("Добавилось ссылок: 6.")});
        QCOMPARE(m_ui->boxes[0].style, outside::BoxStyle(64));
        QCOMPARE(w->ListCount(), 6);
        QVERIFY(w->lstPictures->isEnabled());
        QCOMPARE(w->ListIndex(), 0);
        QCOMPARE(w->windowTitle(), QStringLiteral("Skellion - [1/6: Кот.jpg]"));
        QCOMPARE(QApplication::focusWidget(), w->lstPictures);
        QVERIFY(ReadFile(state.LinksXmlPath).contains("g0.jpg"));
        QVERIFY(!QFile::exists(state.LinksXmlPath + QStringLiteral(".BAK00")));

        // The second run adds nothing, and still backs the file up and saves the base.
        const QByteArray marker = "<?xml version=\"1.0\"?><Links/>";
        WriteFile(state.LinksXmlPath, marker);
        w->mnuContextAdd[0]->trigger();
        QCOMPARE(m_ui->Texts().last(), QStringLiteral("Ни чего не добавилось."));
        QCOMPARE(m_ui->boxes.last().style, outside::BoxStyle(64));
        QCOMPARE(ReadFile(state.LinksXmlPath + QStringLiteral(".BAK00")), marker);
        QVERIFY(ReadFile(state.LinksXmlPath).contains("g0.jpg"));
        QCOMPARE(w->ListCount(), 6);
    }

    // Presses the function keys and counts the actions they trigger. Some of them open modal
    // windows that block the key press, so whatever closes such a window has to be queued
    // beforehand.
    void shortcuts() {
        const auto w = Open(true);
        QSignalSpy contents(w->mnuHelp[0], &QAction::triggered);
        QSignalSpy about(w->mnuHelp[6], &QAction::triggered);
        QSignalSpy upload(w->mnuContextAdd[1], &QAction::triggered);
        // No "ReadMe.TXT" lies beside the test; the About box is closed as soon as it shows.
        QTest::keyClick(w->lstPictures, Qt::Key_F1);
        // Has to be queued before the key is sent: the press below returns only when the About box
        // has closed, and this timer runs inside its loop.
        QTimer::singleShot(0, w.get(), [] {
            if (QWidget* box = QApplication::activeModalWidget())
                box->close();
        });
        QTest::keyClick(w->txtLocation, Qt::Key_F1, Qt::ShiftModifier);
        // Shortcuts reach only an active window, and the box that was just closed may have taken
        // the activation.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // A count of one shows that Shift+F1 did not trigger plain F1 as well.
        QCOMPARE(contents.count(), 1);
        QCOMPARE(about.count(), 1);

        // F5 is "Экспорт из реестра"; during a transfer the menus and their keys are disabled.
        QTest::keyClick(w->lstPictures, Qt::Key_F5);
        QCOMPARE(m_ui->Texts(),
                 (QStringList{QStringLiteral("Не удаётся открыть файл ReadMe.TXT"),
                              QStringLiteral("Загруженных на Tarnlow картинок не обнаружено.")}));
        w->DownloadMode(true);
        QTest::keyClick(w->cmdAdd, Qt::Key_F5);
        QTest::keyClick(w->cmdAdd, Qt::Key_F1);
        // Two boxes came from F1 and F5 earlier; the number must not grow during the transfer.
        QCOMPARE(m_ui->boxes.size(), 2);
        QCOMPARE(contents.count(), 1);
        w->DownloadMode(false);

        // F6 opens the modal upload window, closed here as soon as it runs.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        bool uploadWindowShown = false;
        // Also queued ahead, since F6 blocks until the upload window closes. The pointer is tested
        // first, so a window that never appeared fails the check below instead of crashing here.
        QTimer::singleShot(0, w.get(), [&] {
            uploadWindowShown = w->UploadWindow && w->UploadWindow->isVisible();
            if (w->UploadWindow)
                w->UploadWindow->close();
        });
        QTest::keyClick(w->lstPictures, Qt::Key_F6);
        QVERIFY(uploadWindowShown);
        QCOMPARE(upload.count(), 1);
    }

    void horizontalExtent() {
        MakeBase(state, 3,
                 {QStringLiteral("a.jpg"), QString(120, QLatin1Char('w')), QStringLiteral("b.jpg")});
        const auto w = Open();
        QScrollBar* bar = w->lstPictures->horizontalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // As far as the widest name and three spaces, not further.
        const int widest =
            w->fontMetrics().horizontalAdvance(QString(120, QLatin1Char('w')) + QStringLiteral("   "));
        QVERIFY(qAbs(bar->maximum() + w->lstPictures->viewport()->width() - widest) <= 4);

        MakeBase(state, 3);
        w->RefreshList();
        QCOMPARE(bar->maximum(), 0);

        QVERIFY(!modMain::SetHorizontalExtent(w->cmdAdd, 500));
    }

    // A large base is measured in parts side by side: the list scrolls exactly as far as with the
    // widest name alone, wherever that name stands.
    void horizontalExtentOfALargeBase_data() {
        QTest::addColumn<QString>("widest");
        QTest::addColumn<int>("position");
        const QString latin(90, QLatin1Char('w'));
        // Arabic letters join: such a name is measured whole.
        const QString joined = QString(30, QChar(0x0645)) + QStringLiteral(".jpg");
        QTest::newRow("first line") << latin << 0;
        QTest::newRow("middle") << latin << 12500;
        QTest::newRow("last line") << latin << 24999;
        QTest::newRow("joined letters, last line") << joined << 24999;
    }
    void horizontalExtentOfALargeBase() {
        QFETCH(QString, widest);
        QFETCH(int, position);
        MakeBase(state, 3, {QStringLiteral("a.jpg"), widest, QStringLiteral("b.jpg")});
        const auto w = Open();
        // The grid's width is how far the list scrolls.
        const int alone = w->lstPictures->gridSize().width();
        QVERIFY(alone > w->lstPictures->viewport()->width());

        QStringList names;
        for (int i = 0; i < 25000; ++i)
            names << (i == position ? widest : QStringLiteral("Снимок %1.jpg").arg(i));
        MakeBase(state, 25000, names);
        w->RefreshList();
        QCOMPARE(w->lstPictures->gridSize().width(), alone);
    }
};

SKELLION_GUI_TEST_MAIN(tst_frmMain)
#include "tst_frmMain.moc"
