#include "panel/PropertyBag.h"

namespace PanelControl {

PropertyBag::~PropertyBag() = default;

} // namespace PanelControl
