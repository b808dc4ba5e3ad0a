/*
 * Opens the About and Translators boxes and the link entries by triggering their menu actions, and
 * checks what the user would see or what the shell would be asked to open. A box is inspected from
 * a timer inside its own modal loop and closed there, so trigger() returns with the copied values
 * ready, and the box's widgets are not looked at afterwards. Two tests open their box again after
 * switching the window to German, where the caption changes.
 */
#include "FormFixture.h"
#include "MessageBoxes.h"
#include "ShellOpen.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

namespace {
// What an information box showed before the test closed it.
struct SeenInfoBox {
    bool shown = false;
    QString caption;
    QSize outerSize;
    bool fixedSize = false;
    bool minMaxBoxes = true;
    QColor background;
    QList<QLabel*> labels;          // valid only inside `inspect`
    QPlainTextEdit* text = nullptr; // valid only inside `inspect`
};

// Looks at the next information box with `inspect`, then closes it as the
// user does with its close box.
std::shared_ptr<SeenInfoBox> closeNextInfoBox(std::function<void(SeenInfoBox&)> inspect = {})
{
    // Returned before the box opens and filled in when it does; the callback shares ownership, so
    // the record outlasts both.
    auto seen = std::make_shared<SeenInfoBox>();
    onNextModal<QDialog>([seen, inspect](QDialog* box) {
        seen->shown = true;
        seen->caption = box->windowTitle();
        seen->outerSize = box->frameGeometry().size();
        seen->fixedSize = box->minimumSize() == box->maximumSize();
        seen->minMaxBoxes =
            box->windowFlags().testAnyFlags(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
        seen->background = box->palette().color(QPalette::Window);
        seen->labels = box->findChildren<QLabel*>();
        seen->text = box->findChild<QPlainTextEdit*>();
        if (inspect)
            inspect(*seen);
        box->close();
    });
    return seen;
}

class HelpTest : public FormFixture {
protected:
    // Both boxes take their caption tails from the language applied last.
    void startAndInstallGerman()
    {
        ASSERT_TRUE(QDir().mkpath(path("lang")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TABRIX_LANG_DIR "/German.lng"), path("lang/German.lng")));
        start();
    }

    void chooseGerman()
    {
        // One language file was installed and two entries are expected; the second is the German
        // one.
        const QList<QAction*> items = form->Language1->actions();
        ASSERT_EQ(items.size(), 2);
        items[1]->trigger();
    }
};

// What one credit line should look like: its smallest distance from the top in pixels, font size
// in points, and style.
struct LabelCase {
    int top;
    int points;
    bool underlined;
    bool wordWrap;
    QColor colour;
};

// In the order in which the box's labels are found, which has to be top to bottom because
// neighbours are compared.
const LabelCase AboutLabels[] = {
    {10, 14, false, false, QColor(1, 96, 199)},  {40, 10, false, false, QColor(240, 116, 1)},
    {60, 10, true, false, QColor(0, 0, 0)},      {80, 8, false, true, QColor(102, 102, 102)},
    {95, 8, false, true, QColor(102, 102, 102)}, {110, 8, false, true, QColor(102, 102, 102)},
};
} // namespace

TEST_F(HelpTest, AboutBoxShowsTheVersionAndCreditsUnderACaptionInTheWindowLanguage)
{
    startAndInstallGerman();
    QStringList texts;
    auto inspect = [&](SeenInfoBox& box) {
        ASSERT_EQ(box.labels.size(), static_cast<qsizetype>(std::size(AboutLabels)));
        // The same function inspects the English and the German box, so the lines of the first are
        // removed.
        texts.clear();
        for (qsizetype i = 0; i < box.labels.size(); ++i) {
            SCOPED_TRACE(i);
            QLabel* label = box.labels[i];
            const LabelCase& want = AboutLabels[i];
            // At the design place and size, or lower and wider where the
            // font needs it: every line whole, none over another, all inside.
            EXPECT_EQ(label->x(), 0);
            EXPECT_GE(label->y(), want.top);
            EXPECT_GE(label->width(), 290);
            EXPECT_EQ(label->height(), QFontMetrics(label->font()).height());
            EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width());
            // The label is one line high, so a text that wraps fails: with a height of 20, two
            // lines ask for 40 or more.
            EXPECT_LT(label->heightForWidth(label->width()), 2 * label->height()) << "wrapped out of sight";
            // bottom() is the last row inside a rectangle: a label at 10 with height 20 ends at
            // 29, so the next may start at 30.
            if (i > 0) {
                EXPECT_GE(label->y(), box.labels[i - 1]->geometry().bottom() + 1);
            }
            EXPECT_TRUE(label->parentWidget()->rect().contains(label->geometry()));
            EXPECT_EQ(label->font().pointSize(), want.points);
            EXPECT_TRUE(label->font().bold());
            EXPECT_EQ(label->font().underline(), want.underlined);
            EXPECT_EQ(label->wordWrap(), want.wordWrap);
            EXPECT_EQ(label->palette().color(QPalette::WindowText), want.colour);
            EXPECT_TRUE(label->alignment() & Qt::AlignHCenter);
            texts << label->text();
        }
    };

    auto english = closeNextInfoBox(inspect);
    form->About1->trigger();
    ASSERT_TRUE(english->shown);
    EXPECT_EQ(english->caption, "Tabrix About...");
    // A larger font may widen the box, so its design size is a lower limit.
    EXPECT_GE(english->outerSize.width(), 300);
    EXPECT_GE(english->outerSize.height(), 170);
    EXPECT_TRUE(english->fixedSize);
    EXPECT_FALSE(english->minMaxBoxes);
    EXPECT_EQ(english->background, QColor(238, 238, 238));
    ASSERT_EQ(texts.size(), 6);
    EXPECT_EQ(texts[0], "Tabrix v2.8");
    EXPECT_TRUE(texts[1].startsWith("Velmora - ")) << texts[1].toStdString();
    EXPECT_EQ(texts[2], "Thanks to:");
    EXPECT_TRUE(texts[3].endsWith(",")) << texts[3].toStdString();
    EXPECT_FALSE(texts[4].isEmpty());
    EXPECT_FALSE(texts[5].isEmpty());

    chooseGerman();
    auto german = closeNextInfoBox(inspect);
    form->About1->trigger();
    // The literal is split because a hex escape takes in all hex digits that follow: unsplit, the
    // second escape would swallow the b and e of "ber".
    EXPECT_EQ(german->caption, QString::fromUtf8("Tabrix \xc3\x9c"
                                                 "ber..."));
    // The contents have no language of their own.
    EXPECT_EQ(texts[2], "Thanks to:");
}

// The About box closes by its OK button, clicked or taken by Enter, which
// sits whole below the credits.
TEST_F(HelpTest, AboutBoxHasAnOkButtonBelowTheCredits)
{
    start();
    for (bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Enter" : "click");
        bool seen = false;
        onNextModal<QDialog>([&](QDialog* box) {
            seen = true;
            auto* buttons = box->findChild<QDialogButtonBox*>();
            QPushButton* ok = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
            // Without a button the box has to be closed here, or its modal loop would keep
            // trigger() from returning.
            if (!ok) {
                ADD_FAILURE() << "no OK button";
                box->close();
                return;
            }
            EXPECT_TRUE(ok->isVisible());
            // The button lies inside the button box, so its place is converted to the dialog's
            // coordinates.
            const QRect place(ok->mapTo(box, QPoint()), ok->size());
            EXPECT_TRUE(box->rect().contains(place));
            for (QLabel* label : box->findChildren<QLabel*>())
                EXPECT_GT(place.top(), label->geometry().bottom()) << label->text().toStdString();
            // The key goes to the dialog and not to the button, so it closes the box through the
            // dialog's default button.
            if (byKey)
                QTest::keyClick(box, Qt::Key_Return);
            else
                QTest::mouseClick(ok, Qt::LeftButton);
            if (box->isVisible()) {
                ADD_FAILURE() << "still open";
                box->close();
            }
        });
        form->About1->trigger();
        EXPECT_TRUE(seen);
    }
}

TEST_F(HelpTest, TranslatorsBoxListsEveryTranslatorInAReadOnlyScrollingText)
{
    startAndInstallGerman();
    QStringList lines;
    QString afterTyping;
    auto inspect = [&](SeenInfoBox& box) {
        ASSERT_NE(box.text, nullptr);
        QPlainTextEdit* text = box.text;
        EXPECT_TRUE(text->isReadOnly());
        EXPECT_EQ(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_EQ(text->viewport()->cursor().shape(), Qt::ArrowCursor);
        EXPECT_EQ(text->palette().color(QPalette::Base), QColor(238, 238, 238));
        // It fills the window.
        EXPECT_EQ(text->geometry(), text->parentWidget()->rect());
        // The window is large enough for all of it.
        QCoreApplication::processEvents();
        // A scroll bar with maximum 0 has nothing to scroll, even though the vertical one is
        // always shown.
        EXPECT_EQ(text->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(text->horizontalScrollBar()->maximum(), 0);
        lines = text->toPlainText().split('\n');
        // Both a typed text and a deletion are tried; the text read afterwards has to equal the
        // lines taken before.
        QTest::keyClicks(text, "typed");
        QTest::keyClick(text, Qt::Key_Backspace);
        afterTyping = text->toPlainText();
    };

    auto english = closeNextInfoBox(inspect);
    form->ranslators1->trigger();
    ASSERT_TRUE(english->shown);
    EXPECT_EQ(english->caption, "Tabrix Translators");
    EXPECT_GE(english->outerSize.width(), 300);
    EXPECT_GE(english->outerSize.height(), 250);
    EXPECT_TRUE(english->fixedSize);
    EXPECT_EQ(afterTyping, lines.join('\n'));

    const char* languages[] = {"Russian", "Japanese", "Czech",    "Portuguese",
                               "Spanish", "German",   "Dutch",    "Thai",
                               "Slovak",  "French",   "Italiano", "Simplified Chinese"};
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(2 + std::size(languages)));
    EXPECT_EQ(lines[0], "Thanks to:");
    EXPECT_EQ(lines[1], "");
    for (std::size_t i = 0; i < std::size(languages); ++i) {
        const QString& line = lines[static_cast<qsizetype>(2 + i)];
        QString tail = QStringLiteral(" - ") + QLatin1String(languages[i]);
        // The line has to be longer than its tail, so a language without a name before it fails.
        EXPECT_TRUE(line.endsWith(tail) && line.size() > tail.size()) << line.toStdString();
    }
    // Spanish is entry 4 of the languages, counted from 0, so it stands at index 6 of the lines.
    EXPECT_TRUE(lines[2 + 4].contains(" & ")) << "two Spanish translators";

    chooseGerman();
    auto german = closeNextInfoBox(inspect);
    form->ranslators1->trigger();
    EXPECT_EQ(german->caption, QString::fromUtf8("Tabrix \xc3\x9c"
                                                 "bersetzer"));
    // The menu entry has to read the same as the tail of the caption.
    EXPECT_EQ(withoutAmpersands(form->ranslators1->text()), QString::fromUtf8("\xc3\x9c"
                                                                              "bersetzer"));
}

TEST_F(HelpTest, LinksHandTheirAddressesToTheShell)
{
    // What the shell was asked to open, for as long as the test runs.
    struct Recorder {
        QList<QByteArray> opened;
        Recorder()
        {
            // toEncoded() keeps the percent escapes, so the %20 in the mail subject is compared as
            // it is handed over.
            setShellOpenForTesting([this](const QUrl& url) { opened << url.toEncoded(); });
        }
        // The handler holds a pointer to this object, so it is removed when the object goes, also
        // when an assertion ends the test early.
        ~Recorder() { setShellOpenForTesting({}); }
    } shell;
    start();
    struct Case {
        QAction* item;
        QByteArray address;
    } cases[] = {
        {form->Homepage1, TABRIX_HOMEPAGE_URL},
        {form->Email1, "mailto:tabrix@velmora.example?subject=Tabrix%20v2.8"},
        {form->PayPal1, "https://www.paypal.com/cgi-bin/webscr?cmd=_s-xclick&hosted_button_id=VLM7TABRIX28"},
        {form->Flattr1, "https://flattr.com/thing/1452871/Tabrix"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item->objectName().toStdString());
        // Emptied for each entry, so the comparison below also fails if an address is opened
        // twice.
        shell.opened.clear();
        c.item->trigger();
        EXPECT_EQ(shell.opened, QList<QByteArray>{c.address});
    }
}
