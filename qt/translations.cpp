#include "qt/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstring>

namespace kravelo {

namespace {

// Qt's catalogue as Debian ships it. Where only the older whole "qt_sv" is
// there, the standard buttons (OK, Avbryt, Stäng, Ja, Nej …), which Qt 6
// asks for under "QPlatformTheme", are found under the name the catalogue
// keeps them by, "QDialogButtonBox": the same English words.
class QtCatalogue final : public QTranslator {
  public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override {
        QString t = QTranslator::translate(context, source, disambiguation, n);
        if (t.isEmpty() && context && std::strcmp(context, "QPlatformTheme") == 0)
            t = QTranslator::translate("QDialogButtonBox", source, disambiguation, n);
        return t;
    }
};

}  // namespace

bool InstallSwedishQtTranslations(QCoreApplication& app) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QLocale swedish(QLocale::Swedish, QLocale::Sweden);
    // "qtbase_sv" where Qt's catalogues are split by module, else the whole
    // "qt_sv".
    for (const char* name : {"qtbase", "qt"}) {
        auto* translator = new QtCatalogue(&app);
        if (translator->load(swedish, QString::fromLatin1(name), QStringLiteral("_"), folder) &&
            QCoreApplication::installTranslator(translator))
            return true;
        delete translator;
    }
    return false;
}

}  // namespace kravelo
