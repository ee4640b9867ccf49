// SPDX-License-Identifier: LGPL-3.0-or-later
#include "panel/designer/PanelPlugin.h"

#include "panel/Panel.h"

#include <QIcon>

// Describes the panel to Qt Designer and creates its instances. A panel gets its defaults by two
// routes: createWidget() assigns them to the live widget, and domXml() lists them as form
// properties for the generated code.
PanelPlugin::PanelPlugin(QObject* parent)
    : QObject(parent) {}

QString PanelPlugin::name() const {
    return QStringLiteral("PanelControl::Panel");
}

QString PanelPlugin::group() const {
    return QStringLiteral("Dravel");
}

QString PanelPlugin::toolTip() const {
    return QStringLiteral("Panel with a flat, shadowed, sunken or raised border");
}

QString PanelPlugin::whatsThis() const {
    return QStringLiteral("A rectangular panel that paints its background and one of five borders "
                          "and holds other widgets.");
}

// The generated code includes this path, so it must resolve on the include path of whoever builds
// the form.
QString PanelPlugin::includeFile() const {
    return QStringLiteral("panel/Panel.h");
}

QIcon PanelPlugin::icon() const {
    return QIcon();
}

// True lets Designer place other widgets inside the panel as its children.
bool PanelPlugin::isContainer() const {
    return true;
}

// Without InitProperties() the panel would appear with no border and every colour black.
QWidget* PanelPlugin::createWidget(QWidget* parent) {
    auto* panel = new PanelControl::Panel(parent);
    panel->InitProperties();
    return panel;
}

bool PanelPlugin::isInitialized() const {
    return m_initialized;
}

void PanelPlugin::initialize(QDesignerFormEditorInterface*) {
    m_initialized = true;
}

// Code generated from a form sets only the properties the form holds: a new panel brings its defaults
// into the form, which then keeps them as they were when it was drawn.
QString PanelPlugin::domXml() const {
    // The colours are system colour values in decimal: 2147483663 is 0x8000000F, index 15, the
    // button face. MouseIcon and MousePointer are absent because a bare Panel already starts with
    // a null pixmap and 0.
    return QStringLiteral(R"(<ui language="c++">
 <widget class="PanelControl::Panel" name="pnlPanel">
  <property name="geometry"><rect><x>0</x><y>0</y><width>120</width><height>40</height></rect></property>
  <property name="BorderStyle"><enum>PanelControl::pbs3DRaised</enum></property>
  <property name="BackColor"><UInt>2147483663</UInt></property>
  <property name="AmbientBackColor"><UInt>2147483663</UInt></property>
  <property name="FlatShadowColor"><UInt>2147483654</UInt></property>
  <property name="FlatFrameColor"><UInt>2147483654</UInt></property>
  <property name="Light3DColor"><UInt>2147483670</UInt></property>
  <property name="Highlight3DColor"><UInt>2147483668</UInt></property>
  <property name="Shadow3DColor"><UInt>2147483664</UInt></property>
  <property name="DarkShadow3DColor"><UInt>2147483669</UInt></property>
 </widget>
</ui>
)");
}
