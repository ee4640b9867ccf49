// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/Panel.h"
#include "panel/SettingsPropertyBag.h"
#include "panel/VariantMapPropertyBag.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>
#include <stdexcept>

using namespace PanelControl;

namespace {

// The colours a panel paints with, as the screen shows them.
struct Colors {
    // Both tests that fill this aggregate do it by position, and all eight fields share one type,
    // so a changed order compiles and silently swaps colours. Keep the order here in step with
    // those two initialisers.
    QRgb Back, Ambient, FlatShadow, FlatFrame, Light3D, Highlight3D, Shadow3D, DarkShadow3D;
};

// Turns a panel colour value, whose lowest byte is red, into Qt's layout, whose lowest byte is
// blue, with alpha 0xFF. For example 0x00203040 gives red 0x40, green 0x30 and blue 0x20, so
// 0xFF403020. The top byte is dropped, so a system colour such as 0x8000000F must not be passed
// in: it would come out as a plain dark red.
QRgb FromColorValue(quint32 Value) {
    return qRgb(static_cast<int>(Value & 0xFF), static_cast<int>((Value >> 8) & 0xFF),
                static_cast<int>((Value >> 16) & 0xFF));
}

// Both ends of each range are included, and a range whose end lies before its start holds no
// pixel. Expected relies on this for small panels: with W = 2 the bound W - 3 is -1, so the box
// from 0 to -1 is empty.
bool InBox(int x, int y, int X1, int Y1, int X2, int Y2) {
    return X1 <= x && x <= X2 && Y1 <= y && y <= Y2;
}

// True on the one-pixel outline of the box. A box one pixel wide or high is all outline, so a 1x1
// pbsFlat panel is expected to show the frame colour alone.
bool OnFrame(int x, int y, int X1, int Y1, int X2, int Y2) {
    return InBox(x, y, X1, Y1, X2, Y2) && (x == X1 || x == X2 || y == Y1 || y == Y2);
}

// The colour of pixel (x, y) of a W x H panel, from the border table of each style. Where a small
// panel makes the table's ranges meet, the later row wins, as later drawing covers earlier; an
// empty range ("from 2 to W-3" with W = 4) covers nothing.
QRgb Expected(PanelBorderStyle_Const Style, int x, int y, int W, int H, const Colors& c) {
    switch (Style) {
    case pbsNone:
        return c.Back;
    case pbsFlat:
        return OnFrame(x, y, 0, 0, W - 1, H - 1) ? c.FlatFrame : c.Back;
    case pbsFlatShadow:
        // The frame box and the shadow box overlap, so the order of these tests decides who owns a
        // pixel: frame first, then the face inside it, then the shadow. With 10x8 the framed box
        // covers columns 0 to 7 and rows 0 to 5, while the shadow box covers columns 2 to 9 and
        // rows 2 to 7. Testing the shadow earlier would give it most of the face.
        if (OnFrame(x, y, 0, 0, W - 3, H - 3))
            return c.FlatFrame;
        if (InBox(x, y, 0, 0, W - 3, H - 3))
            return c.Back;
        if (InBox(x, y, 2, 2, W - 1, H - 1))
            return c.FlatShadow;
        // What neither box covers shows the ambient colour. For 10x8 that is two 2x2 corners:
        // columns 8 to 9 in rows 0 to 1, and columns 0 to 1 in rows 6 to 7. For 2x1 both boxes are
        // empty, so the whole panel is ambient.
        return c.Ambient;
    case pbs3DRaised:
    case pbs3DInset: {
        const bool raised = Style == pbs3DRaised;
        QRgb colour = c.Back;
        // The outer top and left edges stop one pixel short, because the top right and bottom left
        // corners belong to the right and bottom edges assigned further down.
        if ((y == 0 && x <= W - 2) || (x == 0 && y <= H - 2))
            colour = raised ? c.Highlight3D : c.DarkShadow3D;
        if ((y == 1 && 1 <= x && x <= W - 3) || (x == 1 && 1 <= y && y <= H - 3))
            colour = raised ? c.Light3D : c.Shadow3D;
        // This row has no lower bound, so it takes the whole of a panel that is one pixel wide or
        // high: 1x5 comes out entirely in DarkShadow3D when raised and in Highlight3D when inset.
        if (x == W - 1 || y == H - 1)
            colour = raised ? c.DarkShadow3D : c.Highlight3D;
        // As the last row, the inner right and bottom edges can overwrite outer ones. For a raised
        // 6x2 panel H - 2 is 0, so this recolours columns 1 to 3 of the top row, which then reads
        // highlight, three times shadow, highlight, dark shadow. At 3x3 it takes the single centre
        // pixel, leaving no face at all.
        if ((x == W - 2 && 1 <= y && y <= H - 2) || (y == H - 2 && 1 <= x && x <= W - 3))
            colour = raised ? c.Shadow3D : c.Light3D;
        return colour;
    }
    }
    return 0;
}

// Nine distinct colours: the panel's eight and the host's background.
constexpr quint32 Back = 0x00203040;
// These values must stay distinct. Two equal ones would hide a swap of the two colours in the
// pixel comparison and would share one letter in the colour maps printed on failure.
constexpr quint32 Ambient = 0x00C0C0C0;
constexpr quint32 FlatShadow = 0x00000080;
constexpr quint32 FlatFrame = 0x00008000;
constexpr quint32 Light3D = 0x00800000;
constexpr quint32 Highlight3D = 0x0000FFFF;
constexpr quint32 Shadow3D = 0x00FF00FF;
constexpr quint32 DarkShadow3D = 0x00FFFF00;
// Unlike the panel's colours this one is already in Qt's layout with full alpha, so it is used
// directly and does not go through FromColorValue.
constexpr QRgb Host = 0xFFFFFFFF;

// The order is part of what is tested: it must match the declared properties of Panel, the keys as
// they are read and the keys as they are written. Other code here also takes slices by position,
// so a new entry or a move shifts those slices too.
const QStringList PropertyNames{
    QStringLiteral("BorderStyle"),      QStringLiteral("BackColor"),      QStringLiteral("AmbientBackColor"),
    QStringLiteral("FlatShadowColor"),  QStringLiteral("FlatFrameColor"), QStringLiteral("Light3DColor"),
    QStringLiteral("Highlight3DColor"), QStringLiteral("Shadow3DColor"),  QStringLiteral("DarkShadow3DColor"),
    QStringLiteral("MouseIcon"),        QStringLiteral("MousePointer"),
};

// Entries 1 to 8 are the colours, between BorderStyle and the two mouse properties. The list is
// built from PropertyNames during static initialisation, so it has to be defined after it in the
// same source file.
const QStringList ColorNames = PropertyNames.mid(1, 8);

// The state expected after InitProperties, and the defaults expected with WriteProperties. Colours
// with the high bit set are system colours whose low byte is the index, so 0x8000000F is number
// 15. The u suffix keeps them unsigned, as a signed reading would turn them negative in the 64-bit
// comparisons.
QVariantMap Defaults() {
    return {
        {QStringLiteral("BorderStyle"), 4},
        {QStringLiteral("BackColor"), 0x8000000Fu},
        {QStringLiteral("AmbientBackColor"), 0x8000000Fu},
        {QStringLiteral("FlatShadowColor"), 0x80000006u},
        {QStringLiteral("FlatFrameColor"), 0x80000006u},
        {QStringLiteral("Light3DColor"), 0x80000016u},
        {QStringLiteral("Highlight3DColor"), 0x80000014u},
        {QStringLiteral("Shadow3DColor"), 0x80000010u},
        {QStringLiteral("DarkShadow3DColor"), 0x80000015u},
        {QStringLiteral("MouseIcon"), QImage()},
        {QStringLiteral("MousePointer"), 0},
    };
}

// Values is taken by value, so the caller's map stays as it was. Inserting an existing key
// replaces its value, which is how a test row states only what differs from the defaults.
QVariantMap With(QVariantMap Values, const QVariantMap& Changes) {
    for (auto it = Changes.cbegin(); it != Changes.cend(); ++it)
        Values.insert(it.key(), it.value());
    return Values;
}

// Reads the panel through its Qt properties by name, so a property that is missing or misnamed
// shows up as an invalid value when the result is passed to Describe and compared.
QVariantMap State(const Panel& panel) {
    QVariantMap state;
    for (const QString& name : PropertyNames)
        state.insert(name, panel.property(name.toLatin1().constData()));
    // Two entries are replaced after the loop, because their variants hold an enum and a pixmap.
    // Describe wants a plain number for the style and an image for the icon, the same types that
    // Defaults uses.
    state.insert(QStringLiteral("BorderStyle"), static_cast<int>(panel.BorderStyle()));
    state.insert(QStringLiteral("MouseIcon"), panel.MouseIcon().toImage());
    return state;
}

// One line per property, so that a comparison names the property that differs.
QStringList Describe(const QVariantMap& State) {
    // Walks PropertyNames rather than the map's keys, so two states give lines in the same order
    // and of the same number. A key absent from the map is described like a zero value or a null
    // icon.
    QStringList lines;
    for (const QString& name : PropertyNames) {
        const QVariant value = State.value(name);
        QString text;
        if (name == QStringLiteral("MouseIcon")) {
            // Converting to one pixel format first lets two icons with the same pixels give the
            // same text even if they were stored differently. The hash stands in for the pixels,
            // which would be unreadable in a failure message. A null image stays null through the
            // conversion and is described as "none".
            const QImage image = value.value<QImage>().convertToFormat(QImage::Format_ARGB32);
            text = image.isNull()
                       ? QStringLiteral("none")
                       : QStringLiteral("%1x%2 %3")
                             .arg(image.width())
                             .arg(image.height())
                             .arg(qHash(QByteArray(reinterpret_cast<const char*>(image.constBits()),
                                                   image.sizeInBytes())));
        } else if (ColorNames.contains(name)) {
            // Going through toUInt makes the text independent of whether the variant holds a
            // signed or an unsigned number, and hex makes system colours easy to recognise.
            text = QStringLiteral("0x") + QString::number(value.toUInt(), 16);
        } else {
            text = QString::number(value.toInt());
        }
        lines << name + QLatin1Char('=') + text;
    }
    return lines;
}

// Row i gets i + 1 black pixels from the left edge, a lower left triangle on a transparent ground.
// The shape is uneven on purpose of the comparison: a flipped or opaque copy would have different
// pixels and so a different hash.
QPixmap Arrow() {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j <= i; ++j)
            image.setPixel(j, i, qRgb(0, 0, 0));
    return QPixmap::fromImage(image);
}

// Each of the eleven properties gets a value that differs from its default. The round-trip test
// depends on this, since it expects the bag to hold one key for every property and a property left
// at its default would not be stored. The pointer 99 is the one that shows the icon set just
// before it.
void SetAllOtherThanDefaults(Panel& panel) {
    panel.setBorderStyle(pbsFlatShadow);
    panel.setBackColor(Back);
    panel.setAmbientBackColor(Ambient);
    panel.setFlatShadowColor(FlatShadow);
    panel.setFlatFrameColor(FlatFrame);
    panel.setLight3DColor(Light3D);
    panel.setHighlight3DColor(Highlight3D);
    panel.setShadow3DColor(Shadow3D);
    panel.setDarkShadow3DColor(DarkShadow3D);
    panel.setMouseIcon(Arrow());
    panel.setMousePointer(99);
}

// Counts the paint events that reach a widget from the moment the counter is built, so it is
// created after the window is exposed to leave out the paints caused by showing it. Grabbing the
// widget with Render also paints it, so a test has to read Count before it calls Render again.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++Count;
        // Returning false passes the event on, so the widget still paints while being counted.
        return false;
    }
};

// Records the host's side of saving and restoring.
class RecordingBag : public PropertyBag {
public:
    // One call of WriteProperty as it was made, with the default kept next to the value, because
    // the decision to store or drop a value lies with the bag and not with the panel.
    struct Write {
        QString Name;
        QVariant Value;
        QVariant Default;
    };

    // Hands back the default for every key, so a panel reading from this bag ends up as if nothing
    // had been stored, while the names are noted in the order they were asked for.
    QVariant ReadProperty(const QString& Name, const QVariant& DefaultValue) const override {
        Reads << Name;
        return DefaultValue;
    }
    void WriteProperty(const QString& Name, const QVariant& Value, const QVariant& DefaultValue) override {
        Writes.push_back({Name, Value, DefaultValue});
    }

    // Mutable because ReadProperty is const in the interface and still has to note the name.
    mutable QStringList Reads;
    QList<Write> Writes;
};

// Works for hidden widgets too, since grab paints into a pixmap of its own. The fixed format gives
// every pixel an alpha of 0xFF, so pixels can be compared directly with values made by qRgb.
QImage Render(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Draws an image as text, one letter for each pixel and one line for each row, for failure
// messages. The alpha is forced to 0xFF to match the keys, and a colour not in the table shows as
// a question mark.
QString ColorMap(const QImage& image, const QHash<QRgb, QChar>& letters) {
    QString map;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            map += letters.value(image.pixel(x, y) | 0xFF000000u, QLatin1Char('?'));
        map += QLatin1Char('\n');
    }
    return map;
}

// Delivers the event straight to the widget before returning, without the event queue or any
// search for the widget under the pointer. That is why a test can use a position outside the
// panel. Button is the one that changed, and Buttons are those held once the event has happened,
// so a release passes NoButton there.
void SendMouse(QWidget& widget, QEvent::Type Type, Qt::MouseButton Button, Qt::MouseButtons Buttons,
               Qt::KeyboardModifiers Modifiers, QPointF Position) {
    QMouseEvent event(Type, Position, widget.mapToGlobal(Position), Button, Buttons, Modifiers);
    QCoreApplication::sendEvent(&widget, &event);
}

} // namespace

class tst_Panel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void paintsTheBorderTable_data();
    void paintsTheBorderTable();
    void defaultsPaintInThePaletteRoles_data();
    void defaultsPaintInThePaletteRoles();
    void defaultSystemColoursLookLikeABevel();

    void newInstanceHoldsTheDefaults();
    void initPropertiesAssignsDefaultsAndPaintsOnce();
    void bagWithoutPanelValuesGivesTheDefaults_data();
    void bagWithoutPanelValuesGivesTheDefaults();
    void readPropertiesReadsEveryKeyAndPaintsOnce();
    void readPropertiesIgnoresBadValues_data();
    void readPropertiesIgnoresBadValues();
    void writePropertiesGivesEveryKeyWithItsDefault();
    void writeKeepsOnlyDifferingValues_data();
    void writeKeepsOnlyDifferingValues();
    void writeThenReadRestoresThePanel_data();
    void writeThenReadRestoresThePanel();

    void propertiesInInterfaceOrderSetByName();
    void refusesBorderStyleOutOfRange_data();
    void refusesBorderStyleOutOfRange();
    void refusesColourOutOfRange_data();
    void refusesColourOutOfRange();
    void refusedThroughQtsPropertiesWithAWarning_data();
    void refusedThroughQtsPropertiesWithAWarning();
    void settingAPropertyToItsValueNotifiesAndRepaints_data();
    void settingAPropertyToItsValueNotifiesAndRepaints();
    void mousePointerAndIconDoNotRepaint();
    void resizeAndRefreshRepaintAtOnce();
    void mousePointerShapes_data();
    void mousePointerShapes();
    void refusesUnknownMousePointer_data();
    void refusesUnknownMousePointer();

    void mouseButtonsAndModifiers_data();
    void mouseButtonsAndModifiers();
    void mouseMoveGivesTheButtonsHeld_data();
    void mouseMoveGivesTheButtonsHeld();
    void doubleClickSequence();
    void releaseOutsideIsNoClick();

private:
    // A panel of its own window, shown, so that repaints happen.
    std::unique_ptr<Panel> ShownPanel();
};

// Returns null if the window is not exposed in time, so callers check the pointer before using it.
// The defaults are assigned before the window is shown, which keeps those changes out of the
// counters and spies that callers attach afterwards.
std::unique_ptr<Panel> tst_Panel::ShownPanel() {
    auto panel = std::make_unique<Panel>();
    panel->InitProperties();
    panel->resize(40, 30);
    panel->show();
    if (!QTest::qWaitForWindowExposed(panel.get()))
        return nullptr;
    return panel;
}

void tst_Panel::paintsTheBorderTable_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<QSize>("size");
    // Nine sizes for five styles give 45 rows. The small ones are where the edges of the border
    // table meet or vanish: 4x4 has no face left in the 3D styles, 6x2 has an inner edge landing
    // on the outer one, and 0x0 must leave the host untouched.
    const QList<QSize> sizes{{10, 8}, {5, 5}, {4, 4}, {3, 3}, {2, 1}, {1, 1}, {1, 5}, {6, 2}, {0, 0}};
    // Indexed by the numeric value of the style, so the names have to follow the enum's order,
    // starting from zero and without gaps.
    const char* names[] = {"pbsNone", "pbsFlat", "pbsFlatShadow", "pbs3DInset", "pbs3DRaised"};
    for (int style = pbsNone; style <= pbs3DRaised; ++style)
        for (const QSize& size : sizes)
            QTest::addRow("%s %dx%d", names[style], size.width(), size.height()) << style << size;
}

// The panel sits in a host of a ninth colour, with a margin, so that anything painted outside the
// panel or left unpainted inside it shows.
void tst_Panel::paintsTheBorderTable() {
    QFETCH(int, style);
    QFETCH(QSize, size);
    constexpr int Margin = 3;

    QWidget host;
    host.setAutoFillBackground(true);
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(Host));
    host.setPalette(palette);
    host.resize(size + QSize(2 * Margin, 2 * Margin));
    Panel panel(&host);
    panel.setGeometry(QRect(QPoint(Margin, Margin), size));
    // Has to come before the colours are set, because it assigns the defaults to the same
    // properties and would overwrite them.
    panel.InitProperties();
    panel.setBackColor(Back);
    panel.setAmbientBackColor(Ambient);
    panel.setFlatShadowColor(FlatShadow);
    panel.setFlatFrameColor(FlatFrame);
    panel.setLight3DColor(Light3D);
    panel.setHighlight3DColor(Highlight3D);
    panel.setShadow3DColor(Shadow3D);
    panel.setDarkShadow3DColor(DarkShadow3D);
    panel.setBorderStyle(static_cast<PanelBorderStyle_Const>(style));

    const QImage actual = Render(host);
    // Checked first so that a difference in size is reported as such. It would also catch a screen
    // scale other than 1, where the grabbed image has more pixels than the widget has units.
    QCOMPARE(actual.size(), host.size());

    const Colors colors{FromColorValue(Back),      FromColorValue(Ambient),     FromColorValue(FlatShadow),
                        FromColorValue(FlatFrame), FromColorValue(Light3D),     FromColorValue(Highlight3D),
                        FromColorValue(Shadow3D),  FromColorValue(DarkShadow3D)};
    // Starts as all host colour and then gets the panel's pixels, shifted by the margin. The
    // comparison therefore covers the ring of three pixels around the panel as well as the panel
    // itself.
    QImage expected(actual.size(), QImage::Format_RGB32);
    expected.fill(Host);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            expected.setPixel(x + Margin, y + Margin,
                              Expected(static_cast<PanelBorderStyle_Const>(style), x, y, size.width(),
                                       size.height(), colors));

    const QHash<QRgb, QChar> letters{
        {colors.Back, QLatin1Char('B')},
        {colors.Ambient, QLatin1Char('A')},
        {colors.FlatShadow, QLatin1Char('S')},
        {colors.FlatFrame, QLatin1Char('F')},
        {colors.Light3D, QLatin1Char('l')},
        {colors.Highlight3D, QLatin1Char('h')},
        {colors.Shadow3D, QLatin1Char('s')},
        {colors.DarkShadow3D, QLatin1Char('d')},
        {Host, QLatin1Char('.')},
    };
    QVERIFY2(actual == expected, qPrintable(QStringLiteral("painted:\n") + ColorMap(actual, letters) +
                                            QStringLiteral("expected:\n") + ColorMap(expected, letters)));
}

void tst_Panel::defaultsPaintInThePaletteRoles_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("initialized"); // else only made with new and given a parent
    QTest::newRow("pbsFlat") << int(pbsFlat) << true;
    QTest::newRow("pbsFlatShadow") << int(pbsFlatShadow) << true;
    QTest::newRow("pbs3DInset") << int(pbs3DInset) << true;
    QTest::newRow("pbs3DRaised") << int(pbs3DRaised) << true;
    QTest::newRow("pbsFlat, never initialized") << int(pbsFlat) << false;
    QTest::newRow("pbs3DRaised, never initialized, nothing set") << int(pbs3DRaised) << false;
}

// System colours 6, 15, 16, 20, 21 and 22 follow the panel's palette: each role gets a colour of its
// own here.
void tst_Panel::defaultsPaintInThePaletteRoles() {
    QFETCH(int, style);
    QFETCH(bool, initialized);
    QWidget parent;
    Panel& panel = *new Panel(&parent);
    QPalette palette = panel.palette();
    palette.setColor(QPalette::Button, QColor(0x10, 0x20, 0x30));
    palette.setColor(QPalette::WindowText, QColor(0x40, 0x50, 0x60));
    palette.setColor(QPalette::Light, QColor(0x70, 0x80, 0x90));
    palette.setColor(QPalette::Midlight, QColor(0xA0, 0xB0, 0xC0));
    palette.setColor(QPalette::Dark, QColor(0xD0, 0xE0, 0xF0));
    palette.setColor(QPalette::Shadow, QColor(0x11, 0x22, 0x33));
    panel.setPalette(palette);
    panel.resize(10, 8);
    if (initialized)
        panel.InitProperties();
    if (initialized || style != pbs3DRaised)
        panel.setBorderStyle(static_cast<PanelBorderStyle_Const>(style));

    const auto rgb = [&](QPalette::ColorRole role) { return palette.color(role).rgb(); };
    const Colors colors{rgb(QPalette::Button),     rgb(QPalette::Button),   rgb(QPalette::WindowText),
                        rgb(QPalette::WindowText), rgb(QPalette::Midlight), rgb(QPalette::Light),
                        rgb(QPalette::Dark),       rgb(QPalette::Shadow)};
    const QImage actual = Render(panel);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            QVERIFY2(actual.pixel(x, y) ==
                         Expected(static_cast<PanelBorderStyle_Const>(style), x, y, 10, 8, colors),
                     qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
}

// On the desktop's own palette the default raised panel reads as a bevel: light top and left edges,
// dark right and bottom edges, on the button face.
void tst_Panel::defaultSystemColoursLookLikeABevel() {
    Panel panel;
    panel.resize(10, 8);
    panel.InitProperties();
    const QImage image = Render(panel);
    const auto lightness = [&](int x, int y) { return QColor(image.pixel(x, y)).lightness(); };
    // The sample points follow from a raised 10x8 panel: (0,0) lies on the outer top left edge,
    // (1,1) on the inner one, (5,4) on the face, (8,6) on the inner bottom right edge and (9,7) on
    // the outer one.
    const int highlight = lightness(0, 0);
    const int light = lightness(1, 1);
    const int face = lightness(5, 4);
    const int shadow = lightness(8, 6);
    const int darkShadow = lightness(9, 7);
    // Highlight and light may be equal, since some palettes use one colour for both. The light
    // edge is compared with the shadow and not with the face, so a palette whose light edge is no
    // brighter than the face still passes.
    QVERIFY2(highlight > face && face > shadow && highlight >= light && light > shadow && shadow > darkShadow,
             qPrintable(QStringLiteral("20:%1 22:%2 15:%3 16:%4 21:%5")
                            .arg(highlight)
                            .arg(light)
                            .arg(face)
                            .arg(shadow)
                            .arg(darkShadow)));
    panel.setBorderStyle(pbsFlat);
    // Lightness runs from 0 to 255, and the flat frame has to be more than 60 steps darker than
    // the face to count as a visible line.
    QVERIFY(QColor(Render(panel).pixel(0, 0)).lightness() < face - 60);
}

void tst_Panel::newInstanceHoldsTheDefaults() {
    QWidget parent;
    const auto* panel = new Panel(&parent);
    QCOMPARE(Describe(State(*panel)), Describe(Defaults()));
}

void tst_Panel::initPropertiesAssignsDefaultsAndPaintsOnce() {
    Panel panel;
    panel.resize(20, 10);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // Attached once the window is exposed, so that the single paint counted below comes from
    // InitProperties.
    PaintCounter paints(&panel);
    QSignalSpy changed(&panel, &Panel::PropertyChanged);

    panel.InitProperties();

    QCOMPARE(Describe(State(panel)), Describe(Defaults()));
    QStringList order;
    for (const QList<QVariant>& arguments : changed)
        order << arguments.at(0).toString();
    // This order is not that of PropertyNames: FlatFrameColor comes before FlatShadowColor, and
    // Highlight3DColor before Light3DColor. There are nine notifications, with none for MouseIcon
    // and MousePointer.
    QCOMPARE(order, QStringList({QStringLiteral("BorderStyle"), QStringLiteral("BackColor"),
                                 QStringLiteral("AmbientBackColor"), QStringLiteral("FlatFrameColor"),
                                 QStringLiteral("FlatShadowColor"), QStringLiteral("Highlight3DColor"),
                                 QStringLiteral("Light3DColor"), QStringLiteral("Shadow3DColor"),
                                 QStringLiteral("DarkShadow3DColor")}));
    // Nine changes give one paint, and it has happened by the time the call returns, as the event
    // loop has not run in between.
    QCOMPARE(paints.Count, 1);
}

void tst_Panel::bagWithoutPanelValuesGivesTheDefaults_data() {
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<bool>("inSettings");
    QTest::newRow("empty bag") << QVariantMap() << false;
    QTest::newRow("bag with the extent only")
        << QVariantMap{{QStringLiteral("_ExtentX"), 2646}, {QStringLiteral("_ExtentY"), 529}} << false;
    // The extent keys are not properties of the panel. These rows show that a bag which exists but
    // holds nothing for the panel gives the same result as an empty one.
    QTest::newRow("settings group with the extent only")
        << QVariantMap{{QStringLiteral("_ExtentX"), 2646}, {QStringLiteral("_ExtentY"), 529}} << true;
}

void tst_Panel::bagWithoutPanelValuesGivesTheDefaults() {
    QFETCH(QVariantMap, stored);
    QFETCH(bool, inSettings);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Declared after the directory and before the bag, so destruction runs the other way: first
    // the bag that uses the settings, then the settings, which write to the file, then the
    // directory that holds it.
    QSettings settings(dir.filePath(QStringLiteral("form.ini")), QSettings::IniFormat);
    std::unique_ptr<PropertyBag> bag;
    if (inSettings) {
        // The slash puts the key into a settings group with the same name that is given to the bag
        // below.
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            settings.setValue(QStringLiteral("pnlProgress/") + it.key(), it.value());
        bag = std::make_unique<SettingsPropertyBag>(settings, QStringLiteral("pnlProgress"));
    } else {
        bag = std::make_unique<VariantMapPropertyBag>(stored);
    }

    Panel created;
    created.resize(12, 9);
    created.InitProperties();
    Panel restored;
    restored.resize(12, 9);
    restored.ReadProperties(*bag);

    // The restored panel is compared with the fixed table and with a panel made by InitProperties,
    // so a default changed in just one of the two paths is caught.
    QCOMPARE(Describe(State(restored)), Describe(Defaults()));
    QCOMPARE(Describe(State(restored)), Describe(State(created)));
    QCOMPARE(Render(restored), Render(created));
}

void tst_Panel::readPropertiesReadsEveryKeyAndPaintsOnce() {
    Panel panel;
    panel.resize(20, 10);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    PaintCounter paints(&panel);
    QSignalSpy changed(&panel, &Panel::PropertyChanged);
    RecordingBag bag;

    panel.ReadProperties(bag);

    QCOMPARE(bag.Reads, PropertyNames);
    QStringList notified;
    for (const QList<QVariant>& arguments : changed)
        notified << arguments.at(0).toString();
    // Reading notifies for all eleven properties in interface order, including the two mouse
    // properties that InitProperties leaves out, even though the bag supplies nothing but
    // defaults.
    QCOMPARE(notified, PropertyNames);
    QCOMPARE(paints.Count, 1);
}

void tst_Panel::readPropertiesIgnoresBadValues_data() {
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<QVariantMap>("changes");
    const auto name = [](const char* text) { return QString::fromLatin1(text); };

    QTest::newRow("BorderStyle 5 leaves the default")
        << QVariantMap{{name("BorderStyle"), 5}, {name("BackColor"), 255}}
        << QVariantMap{{name("BackColor"), 255u}};
    QTest::newRow("BorderStyle -1 leaves the default")
        << QVariantMap{{name("BorderStyle"), -1}} << QVariantMap();
    QTest::newRow("BorderStyle as text leaves the default")
        << QVariantMap{{name("BorderStyle"), name("raised")}} << QVariantMap();
    QTest::newRow("BorderStyle as number text is read")
        << QVariantMap{{name("BorderStyle"), name("2")}} << QVariantMap{{name("BorderStyle"), 2}};
    QTest::newRow("colour as text leaves the colour, the next is read")
        << QVariantMap{{name("BackColor"), name("red")}, {name("AmbientBackColor"), 255}}
        << QVariantMap{{name("AmbientBackColor"), 255u}};
    QTest::newRow("colour beyond 32 bits leaves the colour")
        << QVariantMap{{name("Shadow3DColor"), qlonglong(1) << 33}} << QVariantMap();
    QTest::newRow("colour -1 leaves the colour, the next is read")
        << QVariantMap{{name("BackColor"), -1}, {name("AmbientBackColor"), 255}}
        << QVariantMap{{name("AmbientBackColor"), 255u}};
    QTest::newRow("system colour beyond the table leaves the colour")
        << QVariantMap{{name("FlatFrameColor"), 0x8000001Fu}} << QVariantMap();
    QTest::newRow("system colour stored as a signed number")
        << QVariantMap{{name("Light3DColor"), qint32(-2147483633)}}
        << QVariantMap{{name("Light3DColor"), 0x8000000Fu}};
    QTest::newRow("MouseIcon not a picture leaves none")
        << QVariantMap{{name("MouseIcon"), 17}, {name("MousePointer"), 2}}
        << QVariantMap{{name("MousePointer"), 2}};
    QTest::newRow("MousePointer unknown leaves 0")
        << QVariantMap{{name("MousePointer"), 42}} << QVariantMap{{name("MousePointer"), 0}};
}

void tst_Panel::readPropertiesIgnoresBadValues() {
    QFETCH(QVariantMap, stored);
    QFETCH(QVariantMap, changes);
    Panel panel;
    panel.resize(20, 10);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    VariantMapPropertyBag bag(stored);

    panel.ReadProperties(bag);

    QCOMPARE(Describe(State(panel)), Describe(With(Defaults(), changes)));
    // Loading is over: a change repaints again.
    PaintCounter paints(&panel);
    // The paint is counted right after the call. If a refused value had left the panel in its
    // loading state, this change would not repaint.
    panel.setBackColor(0x00123456);
    QCOMPARE(paints.Count, 1);
}

void tst_Panel::writePropertiesGivesEveryKeyWithItsDefault() {
    Panel panel;
    panel.InitProperties();
    panel.setFlatFrameColor(FlatFrame);
    RecordingBag bag;

    panel.WriteProperties(bag);

    const QVariantMap defaults = Defaults();
    QStringList names;
    for (const RecordingBag::Write& write : bag.Writes) {
        names << write.Name;
        if (write.Name == QStringLiteral("MouseIcon")) {
            // Without an icon both the value and its default are invalid variants, so a bag can
            // see them as equal and store nothing.
            QVERIFY(!write.Default.isValid());
            QVERIFY(!write.Value.isValid());
        } else {
            // Compared as 64-bit numbers, so a system colour passed as a signed value would turn
            // up negative and fail.
            QCOMPARE(write.Default.toLongLong(), defaults.value(write.Name).toLongLong());
            QCOMPARE(write.Value.toLongLong(), write.Name == QStringLiteral("FlatFrameColor")
                                                   ? qlonglong(FlatFrame)
                                                   : defaults.value(write.Name).toLongLong());
        }
    }
    QCOMPARE(names, PropertyNames);
}

void tst_Panel::writeKeepsOnlyDifferingValues_data() {
    QTest::addColumn<bool>("inSettings");
    QTest::newRow("variant map") << false;
    QTest::newRow("settings group") << true;
}

void tst_Panel::writeKeepsOnlyDifferingValues() {
    QFETCH(bool, inSettings);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QSettings settings(dir.filePath(QStringLiteral("form.ini")), QSettings::IniFormat);
    VariantMapPropertyBag map;
    SettingsPropertyBag group(settings, QStringLiteral("pnlProgress"));
    // The two bags have no common type that the conditional operator could find by itself. Casting
    // one side to the base lets the other convert to it, and the result refers to the chosen bag
    // without copying.
    PropertyBag& bag = inSettings ? static_cast<PropertyBag&>(group) : map;
    // Lists what is stored, read from the same settings object that the bag writes to, so nothing
    // has to reach the file first. The group is closed again before returning, as one left open
    // would prefix the keys of later calls.
    const auto keys = [&] {
        if (!inSettings)
            return map.Values().keys();
        settings.beginGroup(QStringLiteral("pnlProgress"));
        QStringList stored = settings.childKeys();
        settings.endGroup();
        return stored;
    };

    Panel panel;
    panel.InitProperties();
    panel.WriteProperties(bag);
    QCOMPARE(keys(), QStringList());

    panel.setShadow3DColor(Shadow3D);
    panel.setMousePointer(11);
    panel.WriteProperties(bag);
    QCOMPARE(keys(), QStringList({QStringLiteral("MousePointer"), QStringLiteral("Shadow3DColor")}));
    // An invalid default would convert to 0, so a missing key cannot pass for the stored colour.
    QCOMPARE(bag.ReadProperty(QStringLiteral("Shadow3DColor"), QVariant()).toUInt(), Shadow3D);

    // A value set back to its default leaves the bag when the panel is saved again.
    panel.setShadow3DColor(0x80000010u);
    // Saving into a bag that already has content must remove the key as well as skip it. Otherwise
    // the old colour would come back on the next read.
    panel.WriteProperties(bag);
    QCOMPARE(keys(), QStringList({QStringLiteral("MousePointer")}));
}

void tst_Panel::writeThenReadRestoresThePanel_data() {
    QTest::addColumn<bool>("inSettings");
    QTest::newRow("variant map") << false;
    QTest::newRow("settings file") << true;
}

void tst_Panel::writeThenReadRestoresThePanel() {
    QFETCH(bool, inSettings);
    Panel saved;
    saved.InitProperties();
    SetAllOtherThanDefaults(saved);

    Panel restored;
    if (inSettings) {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("form.ini"));
        {
            // The inner block ends the life of the settings, which writes their pending values to
            // the file before a second object opens it.
            QSettings settings(file, QSettings::IniFormat);
            SettingsPropertyBag bag(settings, QStringLiteral("pnlProgress"));
            saved.WriteProperties(bag);
        }
        QSettings settings(file, QSettings::IniFormat);
        QCOMPARE(settings.status(), QSettings::NoError);
        SettingsPropertyBag bag(settings, QStringLiteral("pnlProgress"));
        restored.ReadProperties(bag);
    } else {
        VariantMapPropertyBag bag;
        saved.WriteProperties(bag);
        // Eleven keys, one for each property, which proves that none of the values chosen by
        // SetAllOtherThanDefaults equals its default.
        QCOMPARE(bag.Values().size(), PropertyNames.size());
        restored.ReadProperties(bag);
    }

    QCOMPARE(Describe(State(restored)), Describe(State(saved)));
    // Comparing the properties alone would not show whether the cursor was applied. This checks
    // that reading the icon and the pointer 99 also produced the cursor made from the picture.
    QCOMPARE(restored.cursor().shape(), Qt::BitmapCursor);
}

void tst_Panel::propertiesInInterfaceOrderSetByName() {
    Panel panel;
    panel.InitProperties();
    const QMetaObject* meta = panel.metaObject();
    QStringList names;
    // Starting at propertyOffset skips what QWidget and its bases declare, leaving the panel's own
    // properties in the order of their declaration.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        names << QString::fromLatin1(meta->property(i).name());
    QCOMPARE(names, PropertyNames);

    // The literal is a signed int, so this also shows that a caller setting by name need not
    // supply an unsigned colour.
    QVERIFY(panel.setProperty("BackColor", 0x0000FF));
    QCOMPARE(panel.BackColor(), 0x0000FFu);
    QVERIFY(panel.setProperty("Highlight3DColor", 0x80000014u));
    QCOMPARE(panel.Highlight3DColor(), 0x80000014u);
    QVERIFY(panel.setProperty("BorderStyle", 2));
    QCOMPARE(panel.BorderStyle(), pbsFlatShadow);
    QVERIFY(panel.setProperty("MousePointer", 3));
    QCOMPARE(panel.cursor().shape(), Qt::IBeamCursor);
}

void tst_Panel::refusesBorderStyleOutOfRange_data() {
    QTest::addColumn<int>("value");
    QTest::newRow("5") << 5;
    QTest::newRow("-1") << -1;
    QTest::newRow("largest int") << std::numeric_limits<int>::max();
}

void tst_Panel::refusesBorderStyleOutOfRange() {
    QFETCH(int, value);
    const auto panel = ShownPanel();
    QVERIFY(panel);
    panel->setBorderStyle(pbsFlat);
    const QImage before = Render(*panel);
    PaintCounter paints(panel.get());
    QSignalSpy changed(panel.get(), &Panel::PropertyChanged);

    try {
        panel->setBorderStyle(static_cast<PanelBorderStyle_Const>(value));
        QFAIL("the style was accepted");
    } catch (const PropertyError& error) {
        QCOMPARE(error.number(), 380);
    }
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             panel->setBorderStyle(static_cast<PanelBorderStyle_Const>(value)));

    QCOMPARE(panel->BorderStyle(), pbsFlat);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(paints.Count, 0);
    QCOMPARE(Render(*panel), before);
}

void tst_Panel::refusesColourOutOfRange_data() {
    QTest::addColumn<quint32>("value");
    QTest::newRow("-1") << quint32(0xFFFFFFFF);
    QTest::newRow("a byte above RGB") << quint32(0x01000000);
    QTest::newRow("system colour 31") << quint32(0x8000001F);
    QTest::newRow("system colour with more than an index") << quint32(0x80000100);
}

void tst_Panel::refusesColourOutOfRange() {
    QFETCH(quint32, value);
    const auto panel = ShownPanel();
    QVERIFY(panel);
    const QImage before = Render(*panel);
    PaintCounter paints(panel.get());
    QSignalSpy changed(panel.get(), &Panel::PropertyChanged);
    const QVariantMap state = State(*panel);

    using Setter = void (Panel::*)(quint32);
    for (const Setter setter :
         {&Panel::setBackColor, &Panel::setAmbientBackColor, &Panel::setFlatShadowColor,
          &Panel::setFlatFrameColor, &Panel::setLight3DColor, &Panel::setHighlight3DColor,
          &Panel::setShadow3DColor, &Panel::setDarkShadow3DColor}) {
        try {
            (panel.get()->*setter)(value);
            QFAIL("the colour was accepted");
        } catch (const PropertyError& error) {
            QCOMPARE(error.number(), 380);
        }
    }

    QCOMPARE(Describe(State(*panel)), Describe(state));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(paints.Count, 0);
    QCOMPARE(Render(*panel), before);
}

void tst_Panel::refusedThroughQtsPropertiesWithAWarning_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("converted"); // Qt took the value for the property's type, so the panel refuses
    QTest::newRow("BorderStyle 5") << QByteArray("BorderStyle") << QVariant(5) << true;
    QTest::newRow("BorderStyle -1") << QByteArray("BorderStyle") << QVariant(-1) << true;
    QTest::newRow("BorderStyle by a name it does not have")
        << QByteArray("BorderStyle") << QVariant(QStringLiteral("pbsRound")) << false;
    QTest::newRow("BackColor -1") << QByteArray("BackColor") << QVariant(-1) << true;
    QTest::newRow("AmbientBackColor a byte above RGB")
        << QByteArray("AmbientBackColor") << QVariant(0x01000000) << true;
    QTest::newRow("Light3DColor system colour 31")
        << QByteArray("Light3DColor") << QVariant(0x8000001Fu) << true;
    QTest::newRow("MousePointer 42") << QByteArray("MousePointer") << QVariant(42) << true;
}

// As Qt Designer and QML set them: the property keeps its value, a warning says why, and nothing
// is thrown through Qt's meta-object code.
void tst_Panel::refusedThroughQtsPropertiesWithAWarning() {
    QFETCH(QByteArray, name);
    QFETCH(QVariant, value);
    QFETCH(bool, converted);
    const auto panel = ShownPanel();
    QVERIFY(panel);
    panel->setBorderStyle(pbsFlat);
    panel->setMousePointer(2);
    const QVariantMap state = State(*panel);
    const QImage before = Render(*panel);
    PaintCounter paints(panel.get());
    QSignalSpy changed(panel.get(), &Panel::PropertyChanged);
    if (converted)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^PanelControl::Panel: ")));

    bool written = false;
    try {
        written = panel->setProperty(name.constData(), value);
    } catch (...) {
        QFAIL("an exception crossed Qt's property system");
    }

    QCOMPARE(written, converted);
    QCOMPARE(Describe(State(*panel)), Describe(state));
    QCOMPARE(panel->cursor().shape(), Qt::CrossCursor);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(paints.Count, 0);
    QCOMPARE(Render(*panel), before);
}

void tst_Panel::settingAPropertyToItsValueNotifiesAndRepaints_data() {
    QTest::addColumn<QString>("name");
    // The first nine names are BorderStyle and the eight colours. The two mouse properties do not
    // repaint and have their own test.
    for (const QString& name : PropertyNames.mid(0, 9))
        QTest::newRow(qPrintable(name)) << name;
}

void tst_Panel::settingAPropertyToItsValueNotifiesAndRepaints() {
    QFETCH(QString, name);
    const auto panel = ShownPanel();
    QVERIFY(panel);
    const QByteArray property = name.toLatin1();
    // The value is read back from the panel and set again unchanged, so the notification and the
    // paint below can only come from the setter running, not from a difference in value.
    const QVariant current = panel->property(property.constData());
    PaintCounter paints(panel.get());
    QSignalSpy changed(panel.get(), &Panel::PropertyChanged);

    QVERIFY(panel->setProperty(property.constData(), current));

    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), name);
    QCOMPARE(paints.Count, 1);
}

void tst_Panel::mousePointerAndIconDoNotRepaint() {
    const auto panel = ShownPanel();
    QVERIFY(panel);
    PaintCounter paints(panel.get());
    QSignalSpy changed(panel.get(), &Panel::PropertyChanged);

    panel->setMousePointer(2);
    panel->setMouseIcon(Arrow());
    panel->setMousePointer(99);
    panel->setMouseIcon(QPixmap());
    // Lets a paint that was merely queued arrive before the count is checked. Without this, a
    // deferred repaint would go unnoticed.
    QCoreApplication::processEvents();

    QCOMPARE(changed.count(), 4);
    QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("MousePointer"));
    QCOMPARE(changed.at(1).at(0).toString(), QStringLiteral("MouseIcon"));
    QCOMPARE(paints.Count, 0);
}

// Without returning to the event loop: the paint happens inside the call.
void tst_Panel::resizeAndRefreshRepaintAtOnce() {
    const auto panel = ShownPanel();
    QVERIFY(panel);
    PaintCounter paints(panel.get());

    panel->Refresh();
    QCOMPARE(paints.Count, 1);
    // The count goes from 1 to 2, so the resize paints once, even though the height shrinks from
    // 30 to 20 while the width grows.
    panel->resize(60, 20);
    QCOMPARE(paints.Count, 2);
}

void tst_Panel::mousePointerShapes_data() {
    QTest::addColumn<int>("pointer");
    QTest::addColumn<bool>("withIcon");
    QTest::addColumn<int>("shape");
    // A mark for rows where the panel sets no cursor of its own. It is negative so that it cannot
    // be taken for one of Qt's cursor shapes.
    constexpr int Inherited = -1;
    QTest::newRow("0 default keeps the parent's") << 0 << false << Inherited;
    QTest::newRow("1 arrow") << 1 << false << int(Qt::ArrowCursor);
    QTest::newRow("2 cross") << 2 << false << int(Qt::CrossCursor);
    QTest::newRow("3 I-beam") << 3 << false << int(Qt::IBeamCursor);
    QTest::newRow("7 size N-S") << 7 << false << int(Qt::SizeVerCursor);
    QTest::newRow("11 hourglass") << 11 << false << int(Qt::WaitCursor);
    QTest::newRow("12 no drop") << 12 << false << int(Qt::ForbiddenCursor);
    QTest::newRow("15 size all") << 15 << false << int(Qt::SizeAllCursor);
    QTest::newRow("99 with a MouseIcon") << 99 << true << int(Qt::BitmapCursor);
    // With no icon there is nothing to show, so 99 is still accepted and kept as the value but
    // behaves like 0 as far as the cursor is concerned.
    QTest::newRow("99 without a MouseIcon") << 99 << false << Inherited;
}

void tst_Panel::mousePointerShapes() {
    QFETCH(int, pointer);
    QFETCH(bool, withIcon);
    QFETCH(int, shape);
    QWidget parent;
    parent.setCursor(Qt::PointingHandCursor);
    Panel panel(&parent);
    // Starts from another pointer, so that the row for 0 is a real change and not a repeat of the
    // initial value.
    panel.setMousePointer(5);
    if (withIcon)
        panel.setMouseIcon(Arrow());

    panel.setMousePointer(pointer);

    QCOMPARE(panel.MousePointer(), pointer);
    if (shape < 0) {
        // With the attribute off, cursor() reports the parent's shape. Checking the attribute as
        // well rules out a panel that set the same hand cursor itself.
        QVERIFY(!panel.testAttribute(Qt::WA_SetCursor));
        QCOMPARE(panel.cursor().shape(), Qt::PointingHandCursor);
    } else {
        QCOMPARE(int(panel.cursor().shape()), shape);
    }
}

void tst_Panel::refusesUnknownMousePointer_data() {
    // The values lie next to the accepted ones: -1 and 16 on either side of the range from 0 to
    // 15, and 98 and 100 on either side of 99.
    QTest::addColumn<int>("pointer");
    QTest::newRow("-1") << -1;
    QTest::newRow("16") << 16;
    QTest::newRow("98") << 98;
    QTest::newRow("100") << 100;
}

void tst_Panel::refusesUnknownMousePointer() {
    QFETCH(int, pointer);
    Panel panel;
    panel.setMousePointer(2);
    QSignalSpy changed(&panel, &Panel::PropertyChanged);

    try {
        panel.setMousePointer(pointer);
        QFAIL("the pointer was accepted");
    } catch (const PropertyError& error) {
        QCOMPARE(error.number(), 380);
    }

    QCOMPARE(panel.MousePointer(), 2);
    // Both the value and the cursor must still be those of pointer 2, so the check has to come
    // before either is changed.
    QCOMPARE(panel.cursor().shape(), Qt::CrossCursor);
    QCOMPARE(changed.count(), 0);
}

void tst_Panel::mouseButtonsAndModifiers_data() {
    // Buttons count left 1, right 2 and middle 4, and modifiers count Shift 1, Ctrl 2 and Alt 4.
    // The masks add up, so all three modifiers give 7.
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("buttonMask");
    QTest::addColumn<int>("shiftMask");
    QTest::newRow("left, no modifier") << int(Qt::LeftButton) << int(Qt::NoModifier) << 1 << 0;
    QTest::newRow("left with Shift") << int(Qt::LeftButton) << int(Qt::ShiftModifier) << 1 << 1;
    QTest::newRow("right with Ctrl") << int(Qt::RightButton) << int(Qt::ControlModifier) << 2 << 2;
    QTest::newRow("middle with Alt") << int(Qt::MiddleButton) << int(Qt::AltModifier) << 4 << 4;
    QTest::newRow("left with Shift, Ctrl and Alt")
        << int(Qt::LeftButton) << int(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier) << 1 << 7;
    QTest::newRow("right with Meta and Keypad, which have no bit")
        << int(Qt::RightButton) << int(Qt::MetaModifier | Qt::KeypadModifier) << 2 << 0;
}

void tst_Panel::mouseButtonsAndModifiers() {
    QFETCH(int, button);
    QFETCH(int, modifiers);
    QFETCH(int, buttonMask);
    QFETCH(int, shiftMask);
    Panel panel;
    panel.resize(20, 10);
    QSignalSpy down(&panel, &Panel::MouseDown);
    QSignalSpy up(&panel, &Panel::MouseUp);
    QSignalSpy click(&panel, &Panel::Click);
    const auto mouseButton = static_cast<Qt::MouseButton>(button);
    const auto keys = static_cast<Qt::KeyboardModifiers>(modifiers);

    SendMouse(panel, QEvent::MouseButtonPress, mouseButton, mouseButton, keys, QPointF(3.5, 2.25));
    // No button is held any more at this point, so the mask in MouseUp has to come from the button
    // released and not from those held. The position is still inside the 20x10 panel, which makes
    // this a click.
    SendMouse(panel, QEvent::MouseButtonRelease, mouseButton, Qt::NoButton, keys, QPointF(7, 9));

    QCOMPARE(down.count(), 1);
    // The fractions 3.5 and 2.25 have exact float values, so they can be compared without a
    // tolerance and show that positions are not rounded to whole pixels.
    QCOMPARE(down.at(0), QVariantList({buttonMask, shiftMask, 3.5f, 2.25f}));
    QCOMPARE(up.count(), 1);
    QCOMPARE(up.at(0), QVariantList({buttonMask, shiftMask, 7.0f, 9.0f}));
    QCOMPARE(click.count(), 1);
}

void tst_Panel::mouseMoveGivesTheButtonsHeld_data() {
    // Here the mask sums the buttons held, so left and right give 1 + 2 = 3. The side button has
    // no bit and leaves the middle button's 4 unchanged.
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("buttonMask");
    QTest::newRow("none") << int(Qt::NoButton) << 0;
    QTest::newRow("left and right") << int(Qt::LeftButton | Qt::RightButton) << 3;
    QTest::newRow("middle and a side button") << int(Qt::MiddleButton | Qt::BackButton) << 4;
    QTest::newRow("all three") << int(Qt::LeftButton | Qt::RightButton | Qt::MiddleButton) << 7;
}

void tst_Panel::mouseMoveGivesTheButtonsHeld() {
    QFETCH(int, buttons);
    QFETCH(int, buttonMask);
    Panel panel;
    panel.resize(20, 10);
    QSignalSpy move(&panel, &Panel::MouseMove);

    // A move is caused by no button, so NoButton is passed as the one that changed and the mask
    // has to come from the held buttons.
    SendMouse(panel, QEvent::MouseMove, Qt::NoButton, static_cast<Qt::MouseButtons>(buttons),
              Qt::ShiftModifier, QPointF(4, 5));

    QCOMPARE(move.count(), 1);
    QCOMPARE(move.at(0), QVariantList({buttonMask, 1, 4.0f, 5.0f}));
}

// What the platform delivers for a double click, re-raised in the same order; the release that ends
// it is no second click.
void tst_Panel::doubleClickSequence() {
    Panel panel;
    panel.resize(20, 10);
    // The handlers share one list, which records the order across different signals. Separate
    // spies would give the counts but not the sequence.
    QStringList events;
    connect(&panel, &Panel::Click, this, [&] { events << QStringLiteral("Click"); });
    connect(&panel, &Panel::DblClick, this, [&] { events << QStringLiteral("DblClick"); });
    connect(&panel, &Panel::MouseDown, this, [&] { events << QStringLiteral("MouseDown"); });
    connect(&panel, &Panel::MouseUp, this, [&] { events << QStringLiteral("MouseUp"); });
    const QPointF at(5, 5);

    SendMouse(panel, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, at);
    SendMouse(panel, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, at);
    SendMouse(panel, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, at);
    SendMouse(panel, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, at);
    SendMouse(panel, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, at);

    // Five events sent give six notifications: the first release raises MouseUp and Click, while
    // the second raises MouseUp alone. The second MouseDown comes from the press, and the double
    // click event adds none of its own.
    QCOMPARE(events, QStringList({QStringLiteral("MouseDown"), QStringLiteral("MouseUp"),
                                  QStringLiteral("Click"), QStringLiteral("MouseDown"),
                                  QStringLiteral("DblClick"), QStringLiteral("MouseUp")}));
}

void tst_Panel::releaseOutsideIsNoClick() {
    Panel panel;
    panel.resize(20, 10);
    QSignalSpy up(&panel, &Panel::MouseUp);
    QSignalSpy click(&panel, &Panel::Click);

    SendMouse(panel, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, QPointF(5, 5));
    // At x = 50 the release lies beyond the panel's width of 20. MouseUp still arrives, with the
    // outside position passed on unchanged, but there is no Click.
    SendMouse(panel, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::NoModifier,
              QPointF(50, 5));

    QCOMPARE(up.count(), 1);
    QCOMPARE(up.at(0), QVariantList({1, 0, 50.0f, 5.0f}));
    QCOMPARE(click.count(), 0);
}

int main(int argc, char** argv) {
    // The platform is chosen while QApplication is built, so the variable has to be set before
    // that. The offscreen platform lets the tests run without a display, and a value already set
    // by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tst_Panel test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Panel.moc"
