// SPDX-License-Identifier: LGPL-3.0-or-later
#include "panel/Panel.h"

#include "panel/SystemColor.h"

#include <QCursor>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <array>
#include <exception>
#include <limits>
#include <optional>

namespace PanelControl {

namespace {

// Paints a panel with a selectable border and reports mouse actions as signals. Setters store a
// value and emit PropertyChanged; those for border and colours also repaint at once, unless
// m_loading is set. InitProperties and ReadProperties raise that flag, run through the same
// setters and repaint once at the end, and WriteProperties saves under the same names and
// defaults. Painting runs from paintEvent into DrawPanel, which translates the stored colour
// numbers through the palette and builds fill and border from filled rectangles.
constexpr int DefaultBorderStyle = pbs3DRaised;
constexpr quint32 DefaultBackColor = 0x8000000Fu;         // button face
constexpr quint32 DefaultAmbientBackColor = 0x8000000Fu;  // button face
constexpr quint32 DefaultFlatShadowColor = 0x80000006u;   // window frame
constexpr quint32 DefaultFlatFrameColor = 0x80000006u;    // window frame
constexpr quint32 DefaultLight3DColor = 0x80000016u;      // 3D light
constexpr quint32 DefaultHighlight3DColor = 0x80000014u;  // 3D highlight
constexpr quint32 DefaultShadow3DColor = 0x80000010u;     // button shadow
constexpr quint32 DefaultDarkShadow3DColor = 0x80000015u; // 3D dark shadow
constexpr int DefaultMousePointer = 0;
constexpr int CustomMousePointer = 99;

constexpr QLatin1StringView BorderStyleName("BorderStyle");
constexpr QLatin1StringView BackColorName("BackColor");
constexpr QLatin1StringView AmbientBackColorName("AmbientBackColor");
constexpr QLatin1StringView FlatShadowColorName("FlatShadowColor");
constexpr QLatin1StringView FlatFrameColorName("FlatFrameColor");
constexpr QLatin1StringView Light3DColorName("Light3DColor");
constexpr QLatin1StringView Highlight3DColorName("Highlight3DColor");
constexpr QLatin1StringView Shadow3DColorName("Shadow3DColor");
constexpr QLatin1StringView DarkShadow3DColorName("DarkShadow3DColor");
constexpr QLatin1StringView MouseIconName("MouseIcon");
constexpr QLatin1StringView MousePointerName("MousePointer");

// Pointer numbers 0..15; 0 leaves the parent's cursor and is handled apart.
constexpr std::array<Qt::CursorShape, 16> PointerShapes{{
    Qt::ArrowCursor,     // 0 default
    Qt::ArrowCursor,     // 1 arrow
    Qt::CrossCursor,     // 2 cross
    Qt::IBeamCursor,     // 3 I-beam
    Qt::ArrowCursor,     // 4 icon
    Qt::SizeAllCursor,   // 5 size
    Qt::SizeBDiagCursor, // 6 size NE-SW
    Qt::SizeVerCursor,   // 7 size N-S
    Qt::SizeFDiagCursor, // 8 size NW-SE
    Qt::SizeHorCursor,   // 9 size W-E
    Qt::UpArrowCursor,   // 10 up arrow
    Qt::WaitCursor,      // 11 hourglass
    Qt::ForbiddenCursor, // 12 no drop
    Qt::BusyCursor,      // 13 arrow and hourglass
    Qt::WhatsThisCursor, // 14 arrow and question mark
    Qt::SizeAllCursor,   // 15 size all
}};

// An accepted number other than 99 is later used as an index into PointerShapes, so 16 to 98 and
// negative numbers have to be refused.
bool IsKnownPointer(int Value) {
    return (Value >= 0 && Value < static_cast<int>(PointerShapes.size())) || Value == CustomMousePointer;
}

// The bits add up: left and middle together give 5. Other buttons, such as the side buttons, give
// 0, which the press, release and double-click handlers take as a reason to ignore the event.
qint32 ButtonMask(Qt::MouseButtons Buttons) {
    return (Buttons.testFlag(Qt::LeftButton) ? 1 : 0) | (Buttons.testFlag(Qt::RightButton) ? 2 : 0) |
           (Buttons.testFlag(Qt::MiddleButton) ? 4 : 0);
}

// Shift is 1, Ctrl 2 and Alt 4, so Ctrl+Alt gives 6; other modifiers are dropped.
qint32 ShiftMask(Qt::KeyboardModifiers Modifiers) {
    return (Modifiers.testFlag(Qt::ShiftModifier) ? 1 : 0) |
           (Modifiers.testFlag(Qt::ControlModifier) ? 2 : 0) | (Modifiers.testFlag(Qt::AltModifier) ? 4 : 0);
}

// A stored colour may come back as a signed 32-bit value (0x8000000F as -2147483633) or as text.
std::optional<quint32> ToColor(const QVariant& Value) {
    bool ok = false;
    const qlonglong n = Value.toLongLong(&ok);
    // The range joins the signed and unsigned readings of 32 bits, from -2147483648 to 4294967295.
    // The cast below wraps the negative half: -2147483633 becomes 2147483663, which is 0x8000000F.
    if (!ok || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<quint32>::max())
        return std::nullopt;
    return static_cast<quint32>(n);
}

std::optional<int> ToInt(const QVariant& Value) {
    bool ok = false;
    // Read as 64 bits first, so that a number too large for an int is refused instead of being cut
    // down: 4294967296 would otherwise turn into 0.
    const qlonglong n = Value.toLongLong(&ok);
    if (!ok || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(n);
}

// None, a pixmap or image, or the bytes of an image file.
std::optional<QPixmap> ToPicture(const QVariant& Value) {
    // No value counts as a valid empty picture, which clears the icon. The nullopt at the end
    // means unusable data, for which ReadProperties leaves the icon alone.
    if (!Value.isValid() || Value.isNull())
        return QPixmap();
    if (Value.metaType() == QMetaType::fromType<QPixmap>())
        return Value.value<QPixmap>();
    if (Value.metaType() == QMetaType::fromType<QImage>())
        return QPixmap::fromImage(Value.value<QImage>());
    if (Value.metaType() == QMetaType::fromType<QByteArray>()) {
        QPixmap picture;
        if (picture.loadFromData(Value.toByteArray()))
            return picture;
    }
    return std::nullopt;
}

// An error of one stored property must not keep the others from being read.
template <typename Assign> void IgnoringErrors(Assign&& assign) {
    // Only exceptions derived from std::exception stop here. The range checks in the setters throw
    // before they assign, so a refused value leaves the field unchanged.
    try {
        assign();
    } catch (const std::exception&) {
    }
}

// Qt's property system must not see an exception: a refused value is told as a warning instead.
template <typename Value> void Refusing(Panel& panel, void (Panel::*Setter)(Value), Value value) {
    try {
        (panel.*Setter)(value);
    } catch (const PropertyError& error) {
        qWarning("PanelControl::Panel: a value was refused: %s", error.what());
    }
}

// The drawing layer: integer pixel coordinates. A box or a line whose second coordinate lies before
// its first (a panel smaller than its border) covers nothing.
void Box(QPainter& Painter, int X1, int Y1, int X2, int Y2, const QColor& Color) {
    if (X2 < X1 || Y2 < Y1)
        return;
    // A QRect made from two points includes both of them: X1 = 0 and X2 = 9 fill ten columns.
    // Callers therefore pass W - 1 and H - 1 for the far edge.
    Painter.fillRect(QRect(QPoint(X1, Y1), QPoint(X2, Y2)), Color);
}

void Frame(QPainter& Painter, int X1, int Y1, int X2, int Y2, const QColor& Color) {
    if (X2 < X1 || Y2 < Y1)
        return;
    Box(Painter, X1, Y1, X2, Y1, Color);
    Box(Painter, X1, Y2, X2, Y2, Color);
    Box(Painter, X1, Y1, X1, Y2, Color);
    Box(Painter, X2, Y1, X2, Y2, Color);
}

// Horizontal or vertical only; the second point is not drawn.
void Line(QPainter& Painter, int X1, int Y1, int X2, int Y2, const QColor& Color) {
    Q_ASSERT(X1 == X2 || Y1 == Y2);
    // Taking 1 off the end leaves out the second point: a line from 0 to 10 paints pixels 0 to 9.
    // A line of no length ends before its start, and Box then paints nothing.
    if (Y1 == Y2)
        Box(Painter, X1, Y1, X2 - 1, Y1, Color);
    else
        Box(Painter, X1, Y1, X1, Y2 - 1, Color);
}

} // namespace

Panel::Panel(QWidget* parent)
    : QWidget(parent)
    , m_borderStyle(static_cast<PanelBorderStyle_Const>(DefaultBorderStyle))
    , m_backColor(DefaultBackColor)
    , m_ambientBackColor(DefaultAmbientBackColor)
    , m_flatShadowColor(DefaultFlatShadowColor)
    , m_flatFrameColor(DefaultFlatFrameColor)
    , m_light3DColor(DefaultLight3DColor)
    , m_highlight3DColor(DefaultHighlight3DColor)
    , m_shadow3DColor(DefaultShadow3DColor)
    , m_darkShadow3DColor(DefaultDarkShadow3DColor) {
    // Every pixel is painted, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

Panel::~Panel() = default;

void Panel::setBorderStyle(PanelBorderStyle_Const Value) {
    // ReadProperties casts a stored number to the enum without a check of its own, so this test
    // keeps values without a case out of the switch in DrawPanel.
    if (Value < pbsNone || Value > pbs3DRaised)
        throw PropertyError("BorderStyle must be 0 to 4");
    m_borderStyle = Value;
    Q_EMIT PropertyChanged(BorderStyleName);
    if (!m_loading)
        Refresh();
}

void Panel::SetColor(quint32& Field, quint32 Value, const QString& Name) {
    if (!IsColorValue(Value))
        throw PropertyError("a colour is 0x00BBGGRR, or 0x80000000 plus a system colour index 0 to 30");
    Field = Value;
    Q_EMIT PropertyChanged(Name);
    if (!m_loading)
        Refresh();
}

void Panel::setBackColor(quint32 Value) {
    SetColor(m_backColor, Value, BackColorName);
}

void Panel::setAmbientBackColor(quint32 Value) {
    SetColor(m_ambientBackColor, Value, AmbientBackColorName);
}

void Panel::setFlatShadowColor(quint32 Value) {
    SetColor(m_flatShadowColor, Value, FlatShadowColorName);
}

void Panel::setFlatFrameColor(quint32 Value) {
    SetColor(m_flatFrameColor, Value, FlatFrameColorName);
}

void Panel::setLight3DColor(quint32 Value) {
    SetColor(m_light3DColor, Value, Light3DColorName);
}

void Panel::setHighlight3DColor(quint32 Value) {
    SetColor(m_highlight3DColor, Value, Highlight3DColorName);
}

void Panel::setShadow3DColor(quint32 Value) {
    SetColor(m_shadow3DColor, Value, Shadow3DColorName);
}

void Panel::setDarkShadow3DColor(quint32 Value) {
    SetColor(m_darkShadow3DColor, Value, DarkShadow3DColorName);
}

void Panel::setMouseIcon(const QPixmap& Value) {
    m_mouseIcon = Value;
    // Has a visible effect only for pointer 99, but running it each time lets icon and pointer
    // number be set in either order.
    ApplyMousePointer();
    Q_EMIT PropertyChanged(MouseIconName);
}

void Panel::setMousePointer(int Value) {
    if (!IsKnownPointer(Value))
        throw PropertyError("MousePointer is not a known pointer number");
    m_mousePointer = Value;
    ApplyMousePointer();
    Q_EMIT PropertyChanged(MousePointerName);
}

void Panel::writeBorderStyle(PanelBorderStyle_Const Value) {
    Refusing(*this, &Panel::setBorderStyle, Value);
}

void Panel::writeBackColor(quint32 Value) {
    Refusing(*this, &Panel::setBackColor, Value);
}

void Panel::writeAmbientBackColor(quint32 Value) {
    Refusing(*this, &Panel::setAmbientBackColor, Value);
}

void Panel::writeFlatShadowColor(quint32 Value) {
    Refusing(*this, &Panel::setFlatShadowColor, Value);
}

void Panel::writeFlatFrameColor(quint32 Value) {
    Refusing(*this, &Panel::setFlatFrameColor, Value);
}

void Panel::writeLight3DColor(quint32 Value) {
    Refusing(*this, &Panel::setLight3DColor, Value);
}

void Panel::writeHighlight3DColor(quint32 Value) {
    Refusing(*this, &Panel::setHighlight3DColor, Value);
}

void Panel::writeShadow3DColor(quint32 Value) {
    Refusing(*this, &Panel::setShadow3DColor, Value);
}

void Panel::writeDarkShadow3DColor(quint32 Value) {
    Refusing(*this, &Panel::setDarkShadow3DColor, Value);
}

void Panel::writeMousePointer(int Value) {
    Refusing(*this, &Panel::setMousePointer, Value);
}

// Pointer 0, and 99 without a picture, fall back to the parent's cursor through unsetCursor. Once
// these and the custom picture are handled, only 1 to 15 remain, so the table index in the last
// branch stays in range.
void Panel::ApplyMousePointer() {
    if (m_mousePointer == DefaultMousePointer)
        unsetCursor();
    else if (m_mousePointer == CustomMousePointer && m_mouseIcon.isNull())
        unsetCursor();
    else if (m_mousePointer == CustomMousePointer)
        setCursor(QCursor(m_mouseIcon));
    else
        setCursor(PointerShapes[static_cast<std::size_t>(m_mousePointer)]);
}

void Panel::InitProperties() {
    // Holds back the repaint in the nine setters below, so the panel is drawn once with the full
    // set of defaults rather than nine times with a mixture. The mouse icon and pointer keep their
    // values.
    m_loading = true;
    setBorderStyle(static_cast<PanelBorderStyle_Const>(DefaultBorderStyle));
    setBackColor(DefaultBackColor);
    setAmbientBackColor(DefaultAmbientBackColor);
    setFlatFrameColor(DefaultFlatFrameColor);
    setFlatShadowColor(DefaultFlatShadowColor);
    setHighlight3DColor(DefaultHighlight3DColor);
    setLight3DColor(DefaultLight3DColor);
    setShadow3DColor(DefaultShadow3DColor);
    setDarkShadow3DColor(DefaultDarkShadow3DColor);
    m_loading = false;
    Refresh();
}

void Panel::ReadProperties(PropertyBag& Bag) {
    m_loading = true;
    // A value that does not convert, such as the text "abc", gives no number, and the property
    // keeps what it had before the call.
    IgnoringErrors([&] {
        if (const auto value = ToInt(Bag.ReadProperty(BorderStyleName, DefaultBorderStyle)))
            setBorderStyle(static_cast<PanelBorderStyle_Const>(*value));
    });
    // The setter comes in as a member pointer, so each colour gets the same conversion and its own
    // error guard, and still emits its PropertyChanged.
    const auto readColor = [&](const QString& Name, quint32 Default, void (Panel::*Setter)(quint32)) {
        IgnoringErrors([&] {
            if (const auto value = ToColor(Bag.ReadProperty(Name, Default)))
                (this->*Setter)(*value);
        });
    };
    readColor(BackColorName, DefaultBackColor, &Panel::setBackColor);
    readColor(AmbientBackColorName, DefaultAmbientBackColor, &Panel::setAmbientBackColor);
    readColor(FlatShadowColorName, DefaultFlatShadowColor, &Panel::setFlatShadowColor);
    readColor(FlatFrameColorName, DefaultFlatFrameColor, &Panel::setFlatFrameColor);
    readColor(Light3DColorName, DefaultLight3DColor, &Panel::setLight3DColor);
    readColor(Highlight3DColorName, DefaultHighlight3DColor, &Panel::setHighlight3DColor);
    readColor(Shadow3DColorName, DefaultShadow3DColor, &Panel::setShadow3DColor);
    readColor(DarkShadow3DColorName, DefaultDarkShadow3DColor, &Panel::setDarkShadow3DColor);
    IgnoringErrors([&] {
        if (const auto value = ToPicture(Bag.ReadProperty(MouseIconName, QVariant())))
            setMouseIcon(*value);
    });
    IgnoringErrors([&] {
        if (const auto value = ToInt(Bag.ReadProperty(MousePointerName, DefaultMousePointer)))
            setMousePointer(*value);
    });
    // Cleared before the closing Refresh so that later setter calls repaint again; Refresh itself
    // does not look at the flag.
    m_loading = false;
    Refresh();
}

void Panel::WriteProperties(PropertyBag& Bag) const {
    // Each default has to equal the one ReadProperties passes for the same name. Should a bag
    // leave out values equal to their default, a mismatch would bring back a different value.
    Bag.WriteProperty(BorderStyleName, static_cast<int>(m_borderStyle), DefaultBorderStyle);
    Bag.WriteProperty(BackColorName, m_backColor, DefaultBackColor);
    Bag.WriteProperty(AmbientBackColorName, m_ambientBackColor, DefaultAmbientBackColor);
    Bag.WriteProperty(FlatShadowColorName, m_flatShadowColor, DefaultFlatShadowColor);
    Bag.WriteProperty(FlatFrameColorName, m_flatFrameColor, DefaultFlatFrameColor);
    Bag.WriteProperty(Light3DColorName, m_light3DColor, DefaultLight3DColor);
    Bag.WriteProperty(Highlight3DColorName, m_highlight3DColor, DefaultHighlight3DColor);
    Bag.WriteProperty(Shadow3DColorName, m_shadow3DColor, DefaultShadow3DColor);
    Bag.WriteProperty(DarkShadow3DColorName, m_darkShadow3DColor, DefaultDarkShadow3DColor);
    // An empty icon is written as an invalid QVariant, the same as its default, and ToPicture
    // turns that back into an empty picture.
    Bag.WriteProperty(MouseIconName, m_mouseIcon.isNull() ? QVariant() : QVariant(m_mouseIcon), QVariant());
    Bag.WriteProperty(MousePointerName, m_mousePointer, DefaultMousePointer);
}

void Panel::Refresh() {
    // repaint draws before it returns, while update would wait for the event loop. For that reason
    // nothing called from paintEvent may call Refresh, as it would recurse.
    repaint();
}

void Panel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The right and bottom borders move with the size, so the whole panel is redrawn and not just
    // the newly exposed strip.
    Refresh();
}

void Panel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DrawPanel(painter);
}

void Panel::DrawPanel(QPainter& Painter) const {
    const int W = width();
    const int H = height();
    const QPalette& pal = palette();
    const QColor back = TranslateColor(m_backColor, pal);

    // Covers the full area first, as the opaque-paint attribute demands. It stays visible in the
    // flat shadow style, where the 2 by 2 pixel corners at top right and bottom left belong to
    // neither the body nor its shadow.
    Box(Painter, 0, 0, W - 1, H - 1, TranslateColor(m_ambientBackColor, pal));
    switch (m_borderStyle) {
    case pbsNone:
        Box(Painter, 0, 0, W - 1, H - 1, back);
        break;
    case pbsFlat:
        Box(Painter, 0, 0, W - 1, H - 1, back);
        Frame(Painter, 0, 0, W - 1, H - 1, TranslateColor(m_flatFrameColor, pal));
        break;
    case pbsFlatShadow:
        // The shadow is the body moved by two pixels. With W = 100 it spans columns 2 to 99 and
        // the body 0 to 97, so once the body is drawn over it, columns 98 and 99 remain as the
        // shadow's right strip.
        Box(Painter, 2, 2, W - 1, H - 1, TranslateColor(m_flatShadowColor, pal));
        Box(Painter, 0, 0, W - 3, H - 3, back);
        Frame(Painter, 0, 0, W - 3, H - 3, TranslateColor(m_flatFrameColor, pal));
        break;
    case pbs3DRaised:
    case pbs3DInset: {
        // Raised and inset share one drawing sequence; the highlight and light pair trades places
        // with the dark shadow and shadow pair. The references below point at the four local
        // colours, so nothing is copied.
        const bool raised = m_borderStyle == pbs3DRaised;
        const QColor highlight = TranslateColor(m_highlight3DColor, pal);
        const QColor light = TranslateColor(m_light3DColor, pal);
        const QColor shadow = TranslateColor(m_shadow3DColor, pal);
        const QColor darkShadow = TranslateColor(m_darkShadow3DColor, pal);
        const QColor& outerTopLeft = raised ? highlight : darkShadow;
        const QColor& innerTopLeft = raised ? light : shadow;
        const QColor& outerBottomRight = raised ? darkShadow : highlight;
        const QColor& innerBottomRight = raised ? shadow : light;
        Box(Painter, 0, 0, W - 1, H - 1, back);
        // Line leaves out its end point, so this stops at column W - 2 and the top right corner
        // goes to the right edge. In the same way the left line leaves the bottom left corner to
        // the bottom edge.
        Line(Painter, 0, 0, W - 1, 0, outerTopLeft);
        Line(Painter, 0, 0, 0, H - 1, outerTopLeft);
        // The inner top and left lines run into corners that belong to the inner right and bottom
        // lines, so they must be drawn earlier. With W = 10 this one covers columns 1 to 8, and
        // the inner right line then repaints column 8.
        Line(Painter, 1, 1, W - 1, 1, innerTopLeft);
        Line(Painter, 1, 1, 1, H - 1, innerTopLeft);
        // The end is H, not H - 1, because the excluded end point would otherwise leave the bottom
        // right corner to the next line alone.
        Line(Painter, W - 1, 0, W - 1, H, outerBottomRight);
        Line(Painter, 0, H - 1, W, H - 1, outerBottomRight);
        Line(Painter, W - 2, 1, W - 2, H - 1, innerBottomRight);
        Line(Painter, 1, H - 2, W - 2, H - 2, innerBottomRight);
        break;
    }
    }
}

void Panel::mousePressEvent(QMouseEvent* event) {
    const qint32 button = ButtonMask(event->button());
    if (button == 0)
        return;
    // Arms a click for the next release. One flag serves the three buttons, so with two held down
    // only the first release can click.
    m_clickArmed = true;
    Q_EMIT MouseDown(button, ShiftMask(event->modifiers()), static_cast<float>(event->position().x()),
                     static_cast<float>(event->position().y()));
}

void Panel::mouseMoveEvent(QMouseEvent* event) {
    // A move has no button of its own, so the mask is built from all buttons held, unlike in the
    // press and release handlers.
    Q_EMIT MouseMove(ButtonMask(event->buttons()), ShiftMask(event->modifiers()),
                     static_cast<float>(event->position().x()), static_cast<float>(event->position().y()));
}

void Panel::mouseReleaseEvent(QMouseEvent* event) {
    const qint32 button = ButtonMask(event->button());
    if (button == 0)
        return;
    // Qt sends the release to the widget that got the press even when the pointer has left it, so
    // a release outside the panel cancels the click. The result is fixed before any signal runs a
    // slot, and MouseUp goes out ahead of Click.
    const bool click = m_clickArmed && rect().contains(event->position().toPoint());
    m_clickArmed = false;
    Q_EMIT MouseUp(button, ShiftMask(event->modifiers()), static_cast<float>(event->position().x()),
                   static_cast<float>(event->position().y()));
    if (click)
        Q_EMIT Click();
}

// Qt delivers the second press of a double click here instead of to mousePressEvent. Listeners
// therefore get MouseDown, MouseUp, Click, DblClick, MouseUp, with no second MouseDown.
void Panel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (ButtonMask(event->button()) == 0)
        return;
    // The release that ends a double click is no click of its own.
    m_clickArmed = false;
    Q_EMIT DblClick();
}

} // namespace PanelControl
