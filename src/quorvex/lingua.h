// The windows speak Italian, and so do Qt's own texts in them: the file dialog, the standard buttons of the
// message boxes, the fields' context menu.
#pragma once

#include <QTranslator>

namespace quorvex {

// Loads Qt's Italian translations (qtbase_it, Debian package qt6-translations-l10n) from Qt's translations
// folder and installs them in the application, which owns them. Returns the installed translator, or
// nullptr when they are missing: Qt's texts then stay in English and nothing else changes.
QTranslator* installa_traduzioni_qt();

}  // namespace quorvex
