#pragma once

class QApplication;

namespace lumbrix {

/// The program's style and its one default font, a compact sans serif at 8.25 pt.
void applyClassicLook(QApplication &app);

} // namespace lumbrix
