// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include "linkbase/CLinks.h"
#include "program/Startup.h"
#include "state/ProgramState.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"
#include "ui/main/PictureBox.h"
#include "ui/main/PictureDragData.h"
#include "ui/main/frmMain.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QListView>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QUrl>

#include <memory>

using skellion::test::ReadFile;
using skellion::test::ScriptedUi;
using skellion::test::WriteFile;

namespace {

QString Address(int i) {
    return QStringLiteral("http://i.tarnlow.example/p/%1.png").arg(i);
}

QByteArray PngBytes(int width) {
    QImage picture(width, 3, QImage::Format_RGB32);
    picture.fill(qRgb(10, 200, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

void SendMouse(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

} // namespace

class tst_PictureDrag : public QObject {
    Q_OBJECT

    ProgramState state;
    std::unique_ptr<ScriptedUi> ui;

    QString DragFolder() const { return QDir(state.TempFolder).filePath(QStringLiteral("Drag")); }

    // One entry of that name, its picture cached with bytes unless they are empty.
    void OneEntry(const QString& name, const QByteArray& bytes) {
        state.BaseLinks = std::make_shared<CLinks>();
        state.BaseLinks->AddEntry(QStringLiteral("history(0).image_link"), Address(0));
        state.BaseLinks->AddEntry(QStringLiteral("history(0).image_name"), name);
        if (!bytes.isEmpty())
            QVERIFY(WriteFile(state.PictureCachePath(Address(0)), bytes));
    }

private Q_SLOTS:
    void initTestCase() {
        ui = std::make_unique<ScriptedUi>(state);
        QVERIFY(modMain::InitDataLocations(state));
    }

    void init() {
        for (const QString& folder : {state.PicturesFolder, state.TempFolder}) {
            QDir(folder).removeRecursively();
            QVERIFY(QDir().mkpath(folder));
        }
        state.BaseLinks = std::make_shared<CLinks>();
    }

    void cachedPictureGoesAsAFileOfTheEntrysName() {
        const QByteArray bytes = PngBytes(5);
        OneEntry(QStringLiteral("кот.jpg"), bytes);
        const std::unique_ptr<QMimeData> data(PictureDragData(state, 0));
        QVERIFY(data);
        QCOMPARE(data->text(), Address(0));
        QCOMPARE(data->urls().size(), 1);
        const QString file = data->urls().at(0).toLocalFile();
        QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("кот.jpg"));
        QCOMPARE(QFileInfo(file).absolutePath(), DragFolder());
        QCOMPARE(ReadFile(file), bytes);
        // The picture by its content, whatever the name says.
        QCOMPARE(data->data(QStringLiteral("image/png")), bytes);
        QVERIFY(!data->hasFormat(QStringLiteral("image/jpeg")));
        QVERIFY(data->hasImage());
        QCOMPARE(qvariant_cast<QImage>(data->imageData()).size(), QSize(5, 3));
        QCOMPARE(QFileInfo(DragFolder()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                 QFile::Permissions());
    }

    void withoutCachedPictureTheLinkGoesAlone() {
        OneEntry(QStringLiteral("кот.jpg"), QByteArray());
        const std::unique_ptr<QMimeData> data(PictureDragData(state, 0));
        QVERIFY(data);
        QCOMPARE(data->text(), Address(0));
        QCOMPARE(data->urls(), QList<QUrl>{QUrl(Address(0))});
        QVERIFY(!data->hasImage());
        QVERIFY(!data->hasFormat(QStringLiteral("image/png")));
        QVERIFY(!QFileInfo::exists(DragFolder()));
    }

    void indexOfNoEntryDragsNothing() {
        OneEntry(QStringLiteral("a.png"), PngBytes(2));
        QVERIFY(!std::unique_ptr<QMimeData>(PictureDragData(state, 1)));
        QVERIFY(!std::unique_ptr<QMimeData>(PictureDragData(state, -1)));
    }

    void nameThatIsNoPlainFileNameTakesTheCacheName_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("climbs out of the folder") << QStringLiteral("../x.jpg");
        QTest::newRow("names a subfolder") << QStringLiteral("a/b.jpg");
        QTest::newRow("absolute path") << QStringLiteral("/etc/passwd");
        QTest::newRow("empty") << QString();
        QTest::newRow("the folder itself") << QStringLiteral(".");
        QTest::newRow("the folder above") << QStringLiteral("..");
        QTest::newRow("longer than a file system takes") << QString(300, QLatin1Char('x'));
    }
    void nameThatIsNoPlainFileNameTakesTheCacheName() {
        QFETCH(QString, name);
        const QByteArray bytes = PngBytes(4);
        OneEntry(name, bytes);
        const std::unique_ptr<QMimeData> data(PictureDragData(state, 0));
        QVERIFY(data);
        const QString file = data->urls().at(0).toLocalFile();
        QCOMPARE(file, QDir(DragFolder()).filePath(QFileInfo(state.PictureCachePath(Address(0))).fileName()));
        QCOMPARE(ReadFile(file), bytes);
        QCOMPARE(QDir(DragFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QFileInfo(file).fileName()});
        QVERIFY(!QFileInfo::exists(QDir(state.TempFolder).filePath(QStringLiteral("x.jpg"))));
    }

    void secondDragReplacesTheCopy() {
        OneEntry(QStringLiteral("кот.png"), PngBytes(3));
        const QString first =
            std::unique_ptr<QMimeData>(PictureDragData(state, 0))->urls().at(0).toLocalFile();
        const QByteArray changed = PngBytes(7);
        QVERIFY(WriteFile(state.PictureCachePath(Address(0)), changed));
        const QString second =
            std::unique_ptr<QMimeData>(PictureDragData(state, 0))->urls().at(0).toLocalFile();
        QCOMPARE(second, first);
        QCOMPARE(ReadFile(second), changed);
        QCOMPARE(QDir(DragFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("кот.png")});
    }

    void listLinesDragOutsideATransferOnly() {
        OneEntry(QStringLiteral("кот.png"), PngBytes(3));
        frmMain w(state);
        QAbstractItemModel* model = w.lstPictures->model();
        const QModelIndex line = model->index(0, 0);
        QCOMPARE(w.lstPictures->dragDropMode(), QAbstractItemView::DragOnly);
        QVERIFY(model->flags(line) & Qt::ItemIsDragEnabled);
        const std::unique_ptr<QMimeData> data(model->mimeData({line}));
        QVERIFY(data);
        QCOMPARE(data->text(), Address(0));
        QCOMPARE(QFileInfo(data->urls().at(0).toLocalFile()).fileName(), QStringLiteral("кот.png"));

        w.DownloadMode(true);
        QVERIFY(!std::unique_ptr<QMimeData>(model->mimeData({line})));
        w.DownloadMode(false);
        QVERIFY(std::unique_ptr<QMimeData>(model->mimeData({line})));
    }

    void thumbnailStartsADragOnlyBeyondTheDragDistance_data() {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<int>("distance");
        QTest::addColumn<bool>("drags");
        const int far = QApplication::startDragDistance();
        QTest::newRow("left button, far enough") << Qt::LeftButton << far << true;
        QTest::newRow("left button, not far enough") << Qt::LeftButton << far - 1 << false;
        QTest::newRow("right button") << Qt::RightButton << far * 2 << false;
    }
    void thumbnailStartsADragOnlyBeyondTheDragDistance() {
        QFETCH(Qt::MouseButton, button);
        QFETCH(int, distance);
        QFETCH(bool, drags);
        PictureBox box;
        box.resize(100, 100);
        QSignalSpy started(&box, &PictureBox::dragStarted);
        const QPoint from(20, 20);
        SendMouse(box, QEvent::MouseButtonPress, from, button, button);
        SendMouse(box, QEvent::MouseMove, from + QPoint(distance, 0), Qt::NoButton, button);
        QCOMPARE(started.size(), drags ? 1 : 0);
        // Once released, a move starts nothing.
        SendMouse(box, QEvent::MouseButtonRelease, from, button, Qt::NoButton);
        SendMouse(box, QEvent::MouseMove, from + QPoint(distance * 2, 0), Qt::NoButton, Qt::NoButton);
        QCOMPARE(started.size(), drags ? 1 : 0);
    }
};

SKELLION_GUI_TEST_MAIN(tst_PictureDrag)
#include "tst_PictureDrag.moc"
