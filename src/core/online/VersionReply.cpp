#include "online/VersionReply.h"

#include "text/TextLines.h"

#include <QRegularExpression>

#include <algorithm>

namespace {
// A non-negative decimal without the zeros that do not change its value, so
// that two of them compare digit by digit, exactly.
struct Decimal {
    QString whole;    // no leading zeros: empty for 0
    QString fraction; // no trailing zeros
};

std::optional<Decimal> commaDecimal(QStringView text)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]+)(?:,([0-9]+))?$"));
    const QRegularExpressionMatch match = form.match(text.trimmed().toString());
    if (!match.hasMatch())
        return std::nullopt;
    Decimal number{match.captured(1), match.captured(2)};
    while (number.whole.startsWith(QLatin1Char('0')))
        number.whole.remove(0, 1);
    while (number.fraction.endsWith(QLatin1Char('0')))
        number.fraction.chop(1);
    return number;
}

bool isGreater(const Decimal& a, const Decimal& b)
{
    if (a.whole.size() != b.whole.size())
        return a.whole.size() > b.whole.size();
    if (a.whole != b.whole)
        return a.whole > b.whole;
    // Digit strings after the comma: "81" > "8" > "09", as 0.81 > 0.8 > 0.09.
    return a.fraction > b.fraction;
}

QString lastNamePart(QStringView path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1).toString();
}

bool mayBecomeCodeOrSettings(const QString& name, QStringView programFileName)
{
    if (name.startsWith(QLatin1Char('.')))
        return true;
    // Qt reads qt.conf from the executable's folder at every start.
    for (QStringView reserved : {programFileName, QStringView(u"settings.cfg"), QStringView(u"search.egs"),
                                 QStringView(u"lang"), QStringView(u"qt.conf")}) {
        if (name.compare(reserved, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
} // namespace

std::optional<NewVersion> newerVersion(QStringView reply, QStringView ownVersion, QStringView programFileName)
{
    const QStringList lines = splitTextLines(reply);
    if (lines.size() != 4)
        return std::nullopt;
    const std::optional<Decimal> offered = commaDecimal(lines[0]);
    const std::optional<Decimal> own = commaDecimal(ownVersion);
    if (!offered || !own || !isGreater(*offered, *own))
        return std::nullopt;
    NewVersion version{lines[1], lastNamePart(beforeControlCharacter(lines[2])), lines[3]};
    // "." and ".." are hidden names too.
    if (version.fileName.isEmpty() || mayBecomeCodeOrSettings(version.fileName, programFileName))
        return std::nullopt;
    return version;
}

QString beforeControlCharacter(QStringView name)
{
    const auto control = std::find_if(name.begin(), name.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x20 || (u >= 0x7F && u <= 0x9F);
    });
    return name.left(control - name.begin()).toString();
}

QString numberedFileName(const QString& name, int n)
{
    if (n == 0)
        return name;
    // A dot at the start begins no extension: ".x" would become " (1).x".
    qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        dot = name.size();
    return name.left(dot) + QStringLiteral(" (%1)").arg(n) + name.mid(dot);
}
