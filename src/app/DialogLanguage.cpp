#include "DialogLanguage.h"

#include <QApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {
struct LanguageLocale {
    const char* name;
    const char* code;
};

// The shipped languages by the names of their files. Qt ships no European
// Portuguese; "pt" finds the Brazilian translation, closer than English.
constexpr LanguageLocale Locales[] = {
    {"Brazilian Portuguese", "pt_BR"},
    {"Czech", "cs"},
    {"Dutch", "nl"},
    {"French", "fr"},
    {"German", "de"},
    {"Italian", "it"},
    {"Japanese", "ja"},
    {"Portuguese", "pt"},
    {"Russian", "ru"},
    {"Simplified Chinese", "zh_CN"},
    {"Spanish", "es"},
};

InterfaceTexts& texts()
{
    static InterfaceTexts current;
    return current;
}

QTranslator& qtTranslator()
{
    static QTranslator translator;
    return translator;
}
} // namespace

QString localeCode(const QString& languageName)
{
    for (const LanguageLocale& locale : Locales)
        if (languageName == QLatin1String(locale.name))
            return QLatin1String(locale.code);
    return {};
}

void applyDialogLanguage(const QString& languageName, const InterfaceTexts& interfaceTexts)
{
    texts() = interfaceTexts;
    QTranslator& translator = qtTranslator();
    QCoreApplication::removeTranslator(&translator);
    const QString code = localeCode(languageName);
    // A missing translation leaves Qt's own texts in English.
    if (!code.isEmpty() && translator.load(QLocale(code), QStringLiteral("qtbase"), QStringLiteral("_"),
                                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&translator);
    // Our dialogs read the texts again on this event, also when no
    // translator came or went (English after English from another file).
    QCoreApplication::postEvent(qApp, new QEvent(QEvent::LanguageChange));
}

const InterfaceTexts& dialogTexts() { return texts(); }
