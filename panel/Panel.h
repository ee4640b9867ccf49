// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include "PropertyBag.h"
#include "PropertyError.h"
#include "dravel_export.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

class QPainter;

namespace PanelControl {

Q_NAMESPACE_EXPORT(DRAVEL_EXPORT)

enum PanelBorderStyle_Const : int {
    pbsNone = 0,       // background only
    pbsFlat = 1,       // one-pixel frame
    pbsFlatShadow = 2, // framed body with a two-pixel drop shadow to the right and bottom
    pbs3DInset = 3,    // two-pixel sunken border
    pbs3DRaised = 4,   // two-pixel raised border
};
Q_ENUM_NS(PanelBorderStyle_Const)

// A rectangular panel with a background, one of five borders and room for child widgets.
//
// A new Panel holds the defaults and paints with them at once. Its host may then call InitProperties()
// for a panel placed anew, or ReadProperties() for one restored from a saved form; both assign every
// property and paint once. Colours are 32-bit colour values (see SystemColor.h); a value that is
// neither an RGB colour nor a system colour of the table there throws PropertyError.
//
// Set through Qt's property system (setProperty, Qt Designer, QML), a value that a setter refuses
// keeps the property as it was and is reported as a warning: no exception crosses Qt's code.
//
// Every property change is announced by PropertyChanged under the property's name, also while
// properties are being initialized or read. Outside of that, a change of a colour or of BorderStyle
// repaints at once; MouseIcon and MousePointer never repaint.
//
// MousePointer takes the platform's pointer numbers: 0 default (the parent's), 1 arrow, 2 cross,
// 3 I-beam, 4 icon (an arrow here), 5 size all, 6 size NE-SW, 7 size N-S, 8 size NW-SE, 9 size W-E,
// 10 up arrow, 11 hourglass, 12 no drop, 13 arrow and hourglass, 14 arrow and question mark,
// 15 size all, 99 MouseIcon (the default pointer while there is no MouseIcon). Any other number
// throws PropertyError.
//
// Mouse events: Button is a mask (1 left, 2 right, 4 middle; for MouseMove the buttons held, else the
// button that changed), Shift a mask (1 Shift, 2 Ctrl, 4 Alt), X and Y are in the panel's pixels.
// Click follows the MouseUp of a button pressed on the panel and released over it; a double click
// gives MouseDown, MouseUp, Click, MouseDown, DblClick, MouseUp.
class DRAVEL_EXPORT Panel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(PanelControl::PanelBorderStyle_Const BorderStyle READ BorderStyle WRITE writeBorderStyle)
    Q_PROPERTY(quint32 BackColor READ BackColor WRITE writeBackColor)
    Q_PROPERTY(quint32 AmbientBackColor READ AmbientBackColor WRITE writeAmbientBackColor)
    Q_PROPERTY(quint32 FlatShadowColor READ FlatShadowColor WRITE writeFlatShadowColor)
    Q_PROPERTY(quint32 FlatFrameColor READ FlatFrameColor WRITE writeFlatFrameColor)
    Q_PROPERTY(quint32 Light3DColor READ Light3DColor WRITE writeLight3DColor)
    Q_PROPERTY(quint32 Highlight3DColor READ Highlight3DColor WRITE writeHighlight3DColor)
    Q_PROPERTY(quint32 Shadow3DColor READ Shadow3DColor WRITE writeShadow3DColor)
    Q_PROPERTY(quint32 DarkShadow3DColor READ DarkShadow3DColor WRITE writeDarkShadow3DColor)
    Q_PROPERTY(QPixmap MouseIcon READ MouseIcon WRITE setMouseIcon)
    Q_PROPERTY(int MousePointer READ MousePointer WRITE writeMousePointer)

public:
    explicit Panel(QWidget* parent = nullptr);
    ~Panel() override;

    PanelBorderStyle_Const BorderStyle() const { return m_borderStyle; }
    // Throws PropertyError for a value outside pbsNone..pbs3DRaised and then changes nothing.
    void setBorderStyle(PanelBorderStyle_Const Value);

    quint32 BackColor() const { return m_backColor; }
    // The colour setters throw PropertyError for a value that is not a colour and then change nothing.
    void setBackColor(quint32 Value);
    // The colour under the whole panel; pbsFlatShadow leaves it visible in two corners.
    quint32 AmbientBackColor() const { return m_ambientBackColor; }
    void setAmbientBackColor(quint32 Value);
    quint32 FlatShadowColor() const { return m_flatShadowColor; }
    void setFlatShadowColor(quint32 Value);
    quint32 FlatFrameColor() const { return m_flatFrameColor; }
    void setFlatFrameColor(quint32 Value);
    quint32 Light3DColor() const { return m_light3DColor; }
    void setLight3DColor(quint32 Value);
    quint32 Highlight3DColor() const { return m_highlight3DColor; }
    void setHighlight3DColor(quint32 Value);
    quint32 Shadow3DColor() const { return m_shadow3DColor; }
    void setShadow3DColor(quint32 Value);
    quint32 DarkShadow3DColor() const { return m_darkShadow3DColor; }
    void setDarkShadow3DColor(quint32 Value);

    // A null pixmap is "none".
    QPixmap MouseIcon() const { return m_mouseIcon; }
    void setMouseIcon(const QPixmap& Value);
    int MousePointer() const { return m_mousePointer; }
    // Throws PropertyError for a number not listed above.
    void setMousePointer(int Value);

    void InitProperties();
    // A value that cannot be read or is refused leaves its property as it was; the rest is read.
    void ReadProperties(PropertyBag& Bag);
    void WriteProperties(PropertyBag& Bag) const;

public Q_SLOTS:
    void Refresh();

Q_SIGNALS:
    void Click();
    void DblClick();
    void MouseDown(qint32 Button, qint32 Shift, float X, float Y);
    void MouseMove(qint32 Button, qint32 Shift, float X, float Y);
    void MouseUp(qint32 Button, qint32 Shift, float X, float Y);
    void PropertyChanged(const QString& PropertyName);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // The writers of Qt's property system: each calls its setter and turns a refusal into a warning.
    void writeBorderStyle(PanelBorderStyle_Const Value);
    void writeBackColor(quint32 Value);
    void writeAmbientBackColor(quint32 Value);
    void writeFlatShadowColor(quint32 Value);
    void writeFlatFrameColor(quint32 Value);
    void writeLight3DColor(quint32 Value);
    void writeHighlight3DColor(quint32 Value);
    void writeShadow3DColor(quint32 Value);
    void writeDarkShadow3DColor(quint32 Value);
    void writeMousePointer(int Value);

    void SetColor(quint32& Field, quint32 Value, const QString& Name);
    void ApplyMousePointer();
    void DrawPanel(QPainter& Painter) const;

    // The defaults, as the constructor sets them.
    PanelBorderStyle_Const m_borderStyle;
    quint32 m_backColor;
    quint32 m_ambientBackColor;
    quint32 m_flatShadowColor;
    quint32 m_flatFrameColor;
    quint32 m_light3DColor;
    quint32 m_highlight3DColor;
    quint32 m_shadow3DColor;
    quint32 m_darkShadow3DColor;
    bool m_loading = false;

    // What the platform's control surface keeps: they only shape the widget's cursor.
    QPixmap m_mouseIcon;
    int m_mousePointer = 0;

    bool m_clickArmed = false;
};

} // namespace PanelControl
