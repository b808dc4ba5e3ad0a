#include "InfoBoxes.h"

#include "TabrixVersion.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStringList>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace {
const QColor BoxBackground(238, 238, 238);

struct AboutLine {
    int top;
    int points;
    bool underlined;
    bool wordWrap;
    QRgb colour;
    const char* text; // UTF-8
};

// Each label is one text line high and 290 pixels wide, or as wide and high
// as its text needs in the font it gets (the fallback for Tahoma is often
// wider), pushing the lines below it down and the box's edges out.
constexpr int AboutLabelWidth = 290;
constexpr int AboutMargin = 10;
constexpr AboutLine AboutLines[] = {
    {10, 14, false, false, qRgb(1, 96, 199), "Tabrix v" TABRIX_VERSION},
    {40, 10, false, false, qRgb(240, 116, 1), "Velmora - Ilka Brandauer"},
    {60, 10, true, false, qRgb(0, 0, 0), "Thanks to:"},
    {80, 8, false, true, qRgb(102, 102, 102), "Marek Olin, Sanna Hoik, Teodor Vasz,"},
    {95, 8, false, true, qRgb(102, 102, 102), "Lucia Perren, Ansgar Molt, Yuki Tanabe"},
    {110, 8, false, true, qRgb(102, 102, 102), "For everyone who keeps their data in plain text."},
};

// Translator and language, in the order the box lists them.
constexpr const char* TranslatorLines[] = {
    "Dmitri Volkhov - Russian",
    "Haruto Minase - Japanese",
    "Pavla Drevikova - Czech",
    "Joao Ferrim - Portuguese",
    "Lucia Montaner & Pablo Urrieta - Spanish",
    "Jonas Albrecht - German",
    "Femke de Wilt - Dutch",
    "Somchai Rattanakul - Thai",
    "Marek Hudak - Slovak",
    "Camille Verdier - French",
    "Giulia Ranieri - Italiano",
    "Lin Weiqi - Simplified Chinese",
};

QFont boldFont(int points, bool underlined)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(points);
    font.setBold(true);
    font.setUnderline(underlined);
    return font;
}

void setColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

// A fixed-size dialog without minimise and maximise boxes. `outer` counts the
// title bar and borders; the owner's frame tells how much of it they take
// (none on platforms without window decorations). The inside is at least
// `content`, so that nothing is cut off.
void prepareBox(QDialog& box, QWidget* owner, const QString& caption, QSize outer, QSize content)
{
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    box.setWindowTitle(caption);
    QWindow* ownerWindow = owner ? owner->window()->windowHandle() : nullptr;
    QMargins frame = ownerWindow ? ownerWindow->frameMargins() : QMargins();
    box.setFixedSize(
        QSize(outer.width() - frame.left() - frame.right(), outer.height() - frame.top() - frame.bottom())
            .expandedTo(content));
}
} // namespace

void showAboutBox(QWidget* owner, const QString& caption)
{
    QDialog box(owner);
    box.setObjectName(QStringLiteral("AboutBox"));
    box.setAutoFillBackground(true);
    setColour(&box, QPalette::Window, BoxBackground);
    QList<QLabel*> labels;
    int width = AboutLabelWidth;
    int below = 0; // the lowest edge of the lines so far
    for (const AboutLine& line : AboutLines) {
        auto* label = new QLabel(&box);
        QFont font = boldFont(line.points, line.underlined);
        label->setFont(font);
        setColour(label, QPalette::WindowText, QColor::fromRgb(line.colour));
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setWordWrap(line.wordWrap);
        label->setText(QString::fromUtf8(line.text));
        const QFontMetrics metrics(font);
        const int top = std::max(line.top, below);
        label->setGeometry(0, top, 0, metrics.height());
        width = std::max(width, metrics.horizontalAdvance(label->text()) + 1);
        below = top + metrics.height();
        labels << label;
    }
    for (QLabel* label : labels)
        label->resize(width, label->height());
    // A button to close it by, under the credits; it takes Enter and Escape.
    // Its caption is the platform's own, in the language Qt was given.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    const QSize button = buttons->sizeHint();
    const int buttonTop = below + AboutMargin;
    buttons->setGeometry((width - button.width()) / 2, buttonTop, button.width(), button.height());
    below = buttonTop + button.height();
    prepareBox(box, owner, caption, QSize(300, 170), QSize(width + AboutMargin, below + AboutMargin));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Ok)->setFocus();
    box.exec();
}

void showTranslatorsBox(QWidget* owner, const QString& caption)
{
    QDialog box(owner);
    box.setObjectName(QStringLiteral("TranslatorsBox"));
    auto* text = new QPlainTextEdit(&box);
    auto* layout = new QVBoxLayout(&box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text);
    // Read-only text takes no caret, only mouse selection.
    text->setReadOnly(true);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setColour(text, QPalette::Base, BoxBackground);

    QStringList lines = {QStringLiteral("Thanks to:"), QString()};
    for (const char* line : TranslatorLines)
        lines << QString::fromUtf8(line);
    text->setPlainText(lines.join(QLatin1Char('\n')));
    // Every line whole and none hidden below, in the font the box shows.
    const QFontMetrics metrics(text->font());
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const int margins = 2 * (text->frameWidth() + static_cast<int>(text->document()->documentMargin())) + 2;
    const QSize content(widest + margins + text->verticalScrollBar()->sizeHint().width(),
                        static_cast<int>(lines.size()) * metrics.lineSpacing() + margins);
    prepareBox(box, owner, caption, QSize(300, 250), content);
    // After setReadOnly, which sets the pointer to the text beam.
    text->viewport()->setCursor(Qt::ArrowCursor);
    box.exec();
}
