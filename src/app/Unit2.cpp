#include "Unit2.h"

#include "base/TabrixError.h"
#include "DialogLanguage.h"
#include "MessageBoxes.h"
#include "online/SearchEngines.h"
#include "ProgramFolder.h"
#include "settings/InterfaceTexts.h"
#include "text/TextLines.h"

#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

QString searchEnginesPath() { return settingsFolder() + QLatin1String("search.egs"); }

TForm2::TForm2(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form2"));
    // The main window's font (Tahoma, 8 points); a window does not take its
    // parent's font unless asked.
    setAttribute(Qt::WA_WindowPropagation);
    setFixedSize(304, 227);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->move(8, 8);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(0, 32, 304, 153);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);

    Button1 = new QPushButton(this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(48, 192, 89, 25);
    Button1->setAutoDefault(false);
    Button2 = new QPushButton(this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(160, 192, 97, 25);
    Button2->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);

    showTexts();
    FormCreate();
}

void TForm2::showTexts()
{
    const InterfaceTexts& texts = dialogTexts();
    setWindowTitle(QStringLiteral("Tabrix - ") + withoutAmpersands(texts[TextKey::SearchEngines]));
    Label1->setText(texts[TextKey::Format]);
    // The label grows with its text, as a translation may be longer.
    Label1->resize(Label1->sizeHint().expandedTo(QSize(102, 13)));
    Button1->setText(texts[TextKey::Save]);
    Button2->setText(texts[TextKey::Cancel]);
}

void TForm2::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        showTexts();
    QDialog::changeEvent(event);
}

void TForm2::FormCreate()
{
    const QString path = searchEnginesPath();
    QStringList lines = defaultEngineList();
    if (QFileInfo(path).isFile()) {
        // Runs while the program starts, outside every event, so the error
        // box is shown here; the editor then offers the default list.
        try {
            lines = readEngineList(path);
        } catch (const TabrixError& error) {
            errorBox(parentWidget(), QString::fromUtf8(error.what()));
        }
    }
    Memo1->setPlainText(lines.join(QLatin1Char('\n')));
}

// A failed write throws before the window closes: the error box names the
// file, the editor stays open and search.egs stays as it was.
void TForm2::Button1Click()
{
    writeEngineList(searchEnginesPath(), splitTextLines(Memo1->toPlainText()));
    accept();
}

void TForm2::Button2Click() { reject(); }
