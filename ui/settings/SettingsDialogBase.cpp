// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settings/SettingsDialogBase.h"

#include "ui/common/Twips.h"
#include "ui/common/WindowSupport.h"

#include <QApplication>
#include <QFocusEvent>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

namespace {

// The decoration behind the controls: a raised plate with rounded corners and a thin light edge.
class BackShape : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF plate = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QLinearGradient fill(plate.topLeft(), plate.bottomLeft());
        const QColor base = palette().color(QPalette::Window);
        fill.setColorAt(0, base.lighter(112));
        fill.setColorAt(1, base.darker(104));
        painter.setBrush(fill);
        painter.setPen(QPen(palette().color(QPalette::Mid), 1));
        painter.drawRoundedRect(plate, 6, 6);
        painter.setPen(QPen(palette().color(QPalette::Light), 1));
        painter.drawRoundedRect(plate.adjusted(1, 1, -1, -1), 5, 5);
    }
};

} // namespace

SettingsDialogBase::SettingsDialogBase(const QString& caption, QSize clientSize, int buttonsTop,
                                       QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setWindowTitle(caption);
    setFont(outside::WindowFont());
    setFixedSize(clientSize);

    shpBack = new BackShape(this);
    shpBack->setObjectName(QStringLiteral("shpBack"));
    shpBack->setGeometry(4, 4, clientSize.width() - 8, clientSize.height() - 8);
    shpBack->setAttribute(Qt::WA_TransparentForMouseEvents);
    shpBack->lower();

    cmdOk = new QPushButton(QStringLiteral("Ok"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setGeometry(Px(1860), buttonsTop, Px(1215), Px(375));
    cmdOk->setDefault(true);
    connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });

    cmdCancel = new QPushButton(QStringLiteral("Отмена"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(Px(3180), buttonsTop, Px(1215), Px(375));
    cmdCancel->setAutoDefault(false);
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

void SettingsDialogBase::Form_Load() {
    outside::qsCenterFormEx(this);
    // An empty icon would fall back to the program's; a transparent one shows none.
    QPixmap none(16, 16);
    none.fill(Qt::transparent);
    setWindowIcon(QIcon(none));
}

void SettingsDialogBase::paintEvent(QPaintEvent*) {
    // The desktop's background is the palette's window colour here.
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
}

void SettingsDialogBase::SelectOnFocus(QLineEdit* box) {
    box->installEventFilter(this);
}

bool SettingsDialogBase::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (auto* box = qobject_cast<QLineEdit*>(watched)) {
            outside::qsHighlightText(box);
            // A click places the cursor after the box got the focus; select once it has.
            if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
                QTimer::singleShot(0, box, [box] { outside::qsHighlightText(box); });
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SettingsDialogBase::cmdCancel_Click() {
    reject();
}
