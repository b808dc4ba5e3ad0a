#include "Unit1.h"

#include "InfoBoxes.h"
#include "MessageBoxes.h"
#include "ShellOpen.h"
#include "TabrixVersion.h"

#include <QAction>
#include <QUrl>

namespace {
// The maker's addresses. The home page is a build setting, shared with the
// HTML export's footer.
constexpr char MailLink[] = "mailto:tabrix@velmora.example?subject=Tabrix%20v" TABRIX_VERSION;
constexpr char PayPalPage[] =
    "https://www.paypal.com/cgi-bin/webscr?cmd=_s-xclick&hosted_button_id=VLM7TABRIX28";
constexpr char FlattrPage[] = "https://flattr.com/thing/1452871/Tabrix";

// The addresses are written already encoded; the mail subject's "%20" must
// reach the mail program as it is.
QUrl address(const char* encoded) { return QUrl::fromEncoded(QByteArray(encoded)); }
} // namespace

void TForm1::About1Click()
{
    showAboutBox(this, QStringLiteral("Tabrix ") + withoutAmpersands(texts_[TextKey::About]));
}

void TForm1::ranslators1Click()
{
    showTranslatorsBox(this, QStringLiteral("Tabrix ") + texts_[TextKey::Translators]);
}

void TForm1::Homepage1Click() { shellOpen(address(TABRIX_HOMEPAGE_URL)); }

void TForm1::Email1Click() { shellOpen(address(MailLink)); }

void TForm1::PayPal1Click() { shellOpen(address(PayPalPage)); }

void TForm1::Flattr1Click() { shellOpen(address(FlattrPage)); }
