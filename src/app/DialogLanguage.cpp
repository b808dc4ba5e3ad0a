#include "DialogLanguage.h"

#include <QApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QWidget>
#include <QWindow>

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

void applyLanguage(const QString& languageName, const InterfaceTexts& interfaceTexts)
{
    texts() = interfaceTexts;
    QTranslator& translator = qtTranslator();
    QCoreApplication::removeTranslator(&translator);
    const QString code = localeCode(languageName);
    // A missing translation leaves Qt's own texts in English.
    if (!code.isEmpty() && translator.load(QLocale(code), QStringLiteral("qtbase"), QStringLiteral("_"),
                                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&translator);

    // Swapping the translator queued a LanguageChange for each window (none
    // when no translator came or went, English after English from another
    // file); those copies go, so that every window reads its texts once, and
    // before this returns. A window reaches its children, dialogs included.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        QCoreApplication::removePostedEvents(window, QEvent::LanguageChange);
        if (QWindow* handle = window->windowHandle())
            QCoreApplication::removePostedEvents(handle, QEvent::LanguageChange);
    }
    for (QWidget* window : windows) {
        if (window->parentWidget())
            continue;
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(window, &change);
    }
}

const InterfaceTexts& dialogTexts() { return texts(); }
