// SPDX-License-Identifier: LGPL-3.0-or-later
// One panel of each border style on a white host, and an editor for the properties of the panel
// last clicked. "Write properties" shows what a saved form would keep: the values that differ from
// their defaults.

#include "panel/Panel.h"
#include "panel/SystemColor.h"
#include "panel/VariantMapPropertyBag.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaEnum>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

using namespace PanelControl;

namespace {

// Shows one panel per border style beside a property editor and an event log. The constructor
// builds the panels, then the editor, and selects the first panel once both exist. Editor controls
// write to the selected panel, whose PropertyChanged signal comes back through Watch() and
// refreshes the editor. A click on another panel moves the selection. The names below serve as Qt
// property names and as labels, and their positions index the line edits and swatches.
const std::array<const char*, 8> ColorProperties{"BackColor",      "AmbientBackColor", "FlatShadowColor",
                                                 "FlatFrameColor", "Light3DColor",     "Highlight3DColor",
                                                 "Shadow3DColor",  "DarkShadow3DColor"};

// The number travels as item data because it is not always the list position: 99 sits at position
// 16.
const std::array<std::pair<int, const char*>, 17> Pointers{{
    {0, "0 default"},
    {1, "1 arrow"},
    {2, "2 cross"},
    {3, "3 I-beam"},
    {4, "4 icon"},
    {5, "5 size"},
    {6, "6 size NE-SW"},
    {7, "7 size N-S"},
    {8, "8 size NW-SE"},
    {9, "9 size W-E"},
    {10, "10 up arrow"},
    {11, "11 hourglass"},
    {12, "12 no drop"},
    {13, "13 arrow and hourglass"},
    {14, "14 arrow and question"},
    {15, "15 size all"},
    {99, "99 MouseIcon"},
}};

// Pads to eight digits, so 255 becomes 0x000000FF, a form that the base-0 parse in ColorEditor()
// reads back.
QString Hex(quint32 Value) {
    return QStringLiteral("0x") + QString::number(Value, 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

class ExampleWindow : public QWidget {
public:
    ExampleWindow() {
        setWindowTitle(QStringLiteral("Dravel Panel example"));

        auto* host = new QWidget;
        // A plain child widget does not fill its own background by default; without this the white
        // set below would not show.
        host->setAutoFillBackground(true);
        QPalette hostPalette = host->palette();
        hostPalette.setColor(QPalette::Window, Qt::white);
        host->setPalette(hostPalette);
        auto* grid = new QGridLayout(host);
        grid->setSpacing(16);
        grid->setContentsMargins(16, 16, 16, 16);
        // Keys come in declaration order, pbsNone first. Name() relies on the panels being created
        // in that same order.
        const QMetaEnum styles = QMetaEnum::fromType<PanelBorderStyle_Const>();
        for (int i = 0; i < styles.keyCount(); ++i) {
            auto* panel = new Panel;
            panel->InitProperties();
            panel->setBorderStyle(static_cast<PanelBorderStyle_Const>(styles.value(i)));
            panel->setMinimumSize(200, 110);
            // A plain label leaves mouse events unhandled, so a click on the caption still reaches
            // the panel.
            auto* caption = new QLabel(QString::fromLatin1(styles.key(i)), panel);
            caption->setAlignment(Qt::AlignCenter);
            auto* inside = new QVBoxLayout(panel);
            inside->addWidget(caption);
            // Two columns, filled row by row: index 3 goes to row 1, column 1, and index 4 to row
            // 2, column 0.
            grid->addWidget(panel, i / 2, i % 2);
            // Connected only after the setters above, since they emit PropertyChanged and the
            // handler writes to m_log, which is still null here.
            Watch(panel);
            m_panels.push_back(panel);
        }
        // With five panels rowCount() is 3, one past the last used row; that empty row takes the
        // spare height.
        grid->setRowStretch(grid->rowCount(), 1);

        auto* editor = new QGroupBox(QStringLiteral("Properties of the panel last clicked"));
        auto* form = new QFormLayout(editor);
        m_selected = new QLabel;
        form->addRow(QStringLiteral("Panel"), m_selected);
        m_borderStyle = new QComboBox;
        for (int i = 0; i < styles.keyCount(); ++i)
            m_borderStyle->addItem(QString::fromLatin1(styles.key(i)), styles.value(i));
        // activated fires only for a choice by the user, so setCurrentIndex() in UpdateEditor()
        // does not write back to the panel.
        connect(m_borderStyle, &QComboBox::activated, this, [this](int index) {
            m_panel->setBorderStyle(
                static_cast<PanelBorderStyle_Const>(m_borderStyle->itemData(index).toInt()));
        });
        form->addRow(QStringLiteral("BorderStyle"), m_borderStyle);
        for (std::size_t i = 0; i < ColorProperties.size(); ++i)
            form->addRow(QString::fromLatin1(ColorProperties[i]), ColorEditor(i));
        m_mouseIcon = new QPushButton(QStringLiteral("Load..."));
        connect(m_mouseIcon, &QPushButton::clicked, this, [this] {
            const QString file =
                QFileDialog::getOpenFileName(this, QStringLiteral("MouseIcon"), QString(),
                                             QStringLiteral("Pictures (*.png *.ico *.cur *.bmp)"));
            // Cancelling the dialog yields an empty name and so clears MouseIcon; a picture that
            // cannot be loaded also gives a null pixmap.
            m_panel->setMouseIcon(file.isEmpty() ? QPixmap() : QPixmap(file));
        });
        form->addRow(QStringLiteral("MouseIcon"), m_mouseIcon);
        m_mousePointer = new QComboBox;
        for (const auto& [number, name] : Pointers)
            m_mousePointer->addItem(QString::fromLatin1(name), number);
        connect(m_mousePointer, &QComboBox::activated, this,
                [this](int index) { m_panel->setMousePointer(m_mousePointer->itemData(index).toInt()); });
        form->addRow(QStringLiteral("MousePointer"), m_mousePointer);

        auto* buttons = new QHBoxLayout;
        auto* init = new QPushButton(QStringLiteral("InitProperties"));
        connect(init, &QPushButton::clicked, this, [this] { m_panel->InitProperties(); });
        auto* write = new QPushButton(QStringLiteral("Write properties"));
        connect(write, &QPushButton::clicked, this, [this] {
            m_bag = VariantMapPropertyBag();
            m_panel->WriteProperties(m_bag);
            QStringList lines;
            // Values() returns a reference, so both iterators belong to the same map.
            for (auto it = m_bag.Values().cbegin(); it != m_bag.Values().cend(); ++it)
                lines << it.key() + QStringLiteral(" = ") + it.value().toString();
            Log(QStringLiteral("saved: ") +
                (lines.isEmpty() ? QStringLiteral("(all defaults)") : lines.join(QStringLiteral(", "))));
        });
        auto* read = new QPushButton(QStringLiteral("Read properties"));
        // The bag is shared by all panels: writing from one, selecting another and reading copies
        // the saved properties across. Before the first write it is empty, so the reads yield
        // defaults.
        connect(read, &QPushButton::clicked, this, [this] { m_panel->ReadProperties(m_bag); });
        buttons->addWidget(init);
        buttons->addWidget(write);
        buttons->addWidget(read);
        form->addRow(buttons);

        m_log = new QPlainTextEdit;
        m_log->setReadOnly(true);
        // Beyond 200 lines the oldest are dropped.
        m_log->setMaximumBlockCount(200);

        auto* right = new QVBoxLayout;
        right->addWidget(editor);
        right->addWidget(new QLabel(QStringLiteral("Events")));
        right->addWidget(m_log, 1);
        auto* top = new QHBoxLayout(this);
        top->addWidget(host, 1);
        top->addLayout(right);

        // Must come last: Select() fills every editor widget, and the handlers above dereference
        // m_panel, which is null until now.
        Select(m_panels.front());
    }

private:
    // Builds the row for one colour and records its two controls under Index for UpdateEditor().
    // The row has no parent yet; the form layout adopts it.
    QWidget* ColorEditor(std::size_t Index) {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* value = new QLineEdit;
        value->setToolTip(QStringLiteral("0x00BBGGRR, or 0x800000nn for system colour nn"));
        auto* pick = new QPushButton(QStringLiteral("..."));
        pick->setFixedWidth(40);
        layout->addWidget(value);
        layout->addWidget(pick);
        // Points to a string literal, so the handlers may keep the pointer.
        const char* name = ColorProperties[Index];
        connect(value, &QLineEdit::editingFinished, this, [this, value, name] {
            bool ok = false;
            // Base 0 follows the prefix: 0x8000000F is hexadecimal, 255 decimal, and 010 octal,
            // hence 8. Text that is no number or exceeds 32 bits clears ok.
            const quint32 colour = value->text().toUInt(&ok, 0);
            if (ok)
                m_panel->setProperty(name, colour);
            // Also runs after a failed parse, to replace the rejected text with the current value.
            UpdateEditor();
        });
        connect(pick, &QPushButton::clicked, this, [this, name] {
            const QColor initial = TranslateColor(m_panel->property(name).toUInt(), m_panel->palette());
            const QColor chosen = QColorDialog::getColor(initial, this, QString::fromLatin1(name));
            // An invalid colour means the dialog was cancelled. Otherwise the parts are packed
            // with red lowest: red 255, green 128, blue 0 give 0x000080FF. The top bit stays
            // clear, so picking replaces a system colour with a fixed one.
            if (chosen.isValid())
                m_panel->setProperty(
                    name, static_cast<quint32>(chosen.red() | chosen.green() << 8 | chosen.blue() << 16));
        });
        m_colors[Index] = value;
        m_swatches[Index] = pick;
        return row;
    }

    // Call once per panel; a second call would log each event twice.
    void Watch(Panel* panel) {
        connect(panel, &Panel::Click, this, [this, panel] {
            Select(panel);
            Log(Name(panel) + QStringLiteral(": Click"));
        });
        connect(panel, &Panel::DblClick, this,
                [this, panel] { Log(Name(panel) + QStringLiteral(": DblClick")); });
        // Makes one handler per event name. The inner lambda copies its captures, so it can
        // outlive this function.
        const auto mouse = [this, panel](const char* event) {
            return [this, panel, event](qint32 Button, qint32 Shift, float X, float Y) {
                // Button and Shift are masks: a right press with Shift and Ctrl held logs Button=2
                // Shift=3.
                Log(QStringLiteral("%1: %2 Button=%3 Shift=%4 X=%5 Y=%6")
                        .arg(Name(panel), QString::fromLatin1(event))
                        .arg(Button)
                        .arg(Shift)
                        .arg(static_cast<double>(X))
                        .arg(static_cast<double>(Y)));
            };
        };
        connect(panel, &Panel::MouseDown, this, mouse("MouseDown"));
        connect(panel, &Panel::MouseUp, this, mouse("MouseUp"));
        connect(panel, &Panel::PropertyChanged, this, [this, panel](const QString& property) {
            Log(Name(panel) + QStringLiteral(": PropertyChanged ") + property);
            // Changes to other panels are logged but must not overwrite the editor, which shows
            // the selected one.
            if (panel == m_panel)
                UpdateEditor();
        });
    }

    // Uses the panel's position in m_panels as the enum key index, so the name stays that of the
    // style it was created with, even after BorderStyle changes.
    QString Name(Panel* panel) const {
        return QString::fromLatin1(QMetaEnum::fromType<PanelBorderStyle_Const>().key(
            static_cast<int>(std::find(m_panels.begin(), m_panels.end(), panel) - m_panels.begin())));
    }

    void Select(Panel* panel) {
        m_panel = panel;
        m_selected->setText(QStringLiteral("the one placed as ") + Name(panel));
        UpdateEditor();
    }

    // Copies the selected panel's state into the controls. None of the signals connected to them
    // fire on these programmatic changes, so no update loops back.
    void UpdateEditor() {
        m_borderStyle->setCurrentIndex(m_borderStyle->findData(static_cast<int>(m_panel->BorderStyle())));
        for (std::size_t i = 0; i < ColorProperties.size(); ++i) {
            const quint32 colour = m_panel->property(ColorProperties[i]).toUInt();
            m_colors[i]->setText(Hex(colour));
            QPalette swatch = m_swatches[i]->palette();
            // Resolved with the panel's palette, not the swatch's: the swatch's Button role is
            // overwritten here, and index 15 would then return the previous swatch colour.
            swatch.setColor(QPalette::Button, TranslateColor(colour, m_panel->palette()));
            m_swatches[i]->setPalette(swatch);
        }
        // Looks up by number, so 99 selects position 16.
        m_mousePointer->setCurrentIndex(m_mousePointer->findData(m_panel->MousePointer()));
        m_mouseIcon->setText(m_panel->MouseIcon().isNull() ? QStringLiteral("(none) Load...")
                                                           : QStringLiteral("(set) Load..."));
    }

    void Log(const QString& line) { m_log->appendPlainText(line); }

    // Not owned here: the panels are children of the host widget, which deletes them.
    std::vector<Panel*> m_panels;
    Panel* m_panel = nullptr;
    QLabel* m_selected = nullptr;
    QComboBox* m_borderStyle = nullptr;
    std::array<QLineEdit*, 8> m_colors{};
    std::array<QPushButton*, 8> m_swatches{};
    QPushButton* m_mouseIcon = nullptr;
    QComboBox* m_mousePointer = nullptr;
    QPlainTextEdit* m_log = nullptr;
    VariantMapPropertyBag m_bag;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Declared after the application object, which widgets need, and therefore destroyed before
    // it.
    ExampleWindow window;
    window.show();
    return app.exec();
}
