#include "TabrixApplication.h"
#include "TerminationSignals.h"
#include "Unit1.h"

#include <QStringList>

int main(int argc, char** argv)
{
    // Numbers convert with the C locale here; the version reply's comma
    // decimal is handled where it is parsed, not by a process-wide setting.
    TabrixApplication app(argc, argv);

    // All arguments name one file: an unquoted path with blanks comes back whole.
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    TForm1 form(arguments.join(QLatin1Char(' ')));
    closeOnTerminationSignals(&form);
    form.show();
    return TabrixApplication::exec();
}
