#include "TabrixApplication.h"
#include "TerminationSignals.h"
#include "Unit1.h"

#include <QStringList>

#include <memory>
#include <string>

int main(int argc, char** argv)
{
    // The file is read while the application and its window are built. Qt
    // takes its own options out of the arguments only below: the window uses
    // this read only when it is of the file that it opens.
    std::unique_ptr<CsvReadAhead> readAhead;
    if (argc > 1) {
        std::string path = argv[1];
        for (int i = 2; i < argc; ++i)
            path.append(" ").append(argv[i]);
        readAhead = std::make_unique<CsvReadAhead>(std::move(path));
    }

    // Numbers convert with the C locale here; the version reply's comma
    // decimal is handled where it is parsed, not by a process-wide setting.
    TabrixApplication app(argc, argv);

    // All arguments name one file: an unquoted path with blanks comes back whole.
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    TForm1 form(arguments.join(QLatin1Char(' ')), nullptr, std::move(readAhead));
    closeOnTerminationSignals(&form);
    form.show();
    return TabrixApplication::exec();
}
