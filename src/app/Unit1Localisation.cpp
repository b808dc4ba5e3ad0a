#include "Unit1.h"

#include "DialogLanguage.h"
#include "MenuAccelerators.h"
#include "MessageBoxes.h"
#include "ProgramFolder.h"
#include "settings/LanguageFile.h"
#include "Unit2.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

// Never fails: a missing folder, file, section or key gives the English text
// of what it would have supplied, and nothing is shown.
void TForm1::langtolang(const QString& name)
{
    texts_ = readLanguageFile(languageFile(name));

    // When several items match, the last one's position is kept; when none
    // does, the position stays as it was.
    const QList<QAction*> items = Language1->actions();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const bool chosen = withoutAmpersands(items[i]->text()) == name;
        items[i]->setChecked(chosen);
        if (chosen)
            currentLanguageIndex_ = static_cast<int>(i);
    }
    currentLanguageName_ = name;
    // Every window, this one first, takes its texts here.
    applyLanguage(name, texts_);
}

// Each group of captions takes its texts, then the accelerator marks are
// chosen once all are in place.
void TForm1::showTexts()
{
    showCommandTexts();
    checkingPanel_->setText(texts_[TextKey::CheckingUpdates]);
    showEncodingTexts();
    showSeparatorTexts();
    showFilterStatus();
    showHistory();
    showSelectionFigures();
    markAccelerators(menuBar());
}

QString TForm1::searchEngineEditorCaption() const { return Form2->windowTitle(); }

// Runs once, at the first activation: the saved language was applied before,
// while the menu held only "English", so the saved position is checked here.
void TForm1::buildLanguageMenu()
{
    for (const QString& language : languageNames()) {
        QAction* item = Language1->addAction(language);
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, item] { menuitemsclick(item); });
    }
    markAccelerators(menuBar());
    // A position beyond the last item (language files removed since it was
    // saved) checks nothing.
    const QList<QAction*> items = Language1->actions();
    if (currentLanguageIndex_ >= 0 && currentLanguageIndex_ < items.size())
        items[currentLanguageIndex_]->setChecked(true);
}

void TForm1::menuitemsclick(QAction* item)
{
    langtolang(withoutAmpersands(item->text()));
    item->setChecked(true);
}

void TForm1::English1Click() { langtolang(QStringLiteral("English")); }
