// Qt's own texts (the file dialogs, the message boxes' buttons) in Swedish,
// the language of the program's own texts.
#pragma once

class QCoreApplication;

namespace kravelo {

// Loads Qt's Swedish translations from Qt's translations folder (Debian:
// qt6-translations-l10n) into the application, which keeps them. False when
// none are installed: Qt's texts then stay English.
bool InstallSwedishQtTranslations(QCoreApplication& app);

}  // namespace kravelo
