#include "Unit1.h"

#include "FindDialog.h"
#include "GridModel.h"
#include "StringGrid.h"

#include <QLineEdit>
#include <QCheckBox>

namespace {
// "%d of %d" with the place and the number of matches.
QString placeText(QString pattern, std::uint64_t place, std::uint64_t total)
{
    for (std::uint64_t number : {place, total}) {
        const qsizetype at = pattern.indexOf(QLatin1String("%d"));
        if (at < 0)
            break;
        pattern.replace(at, 2, QString::number(number));
    }
    return pattern;
}
} // namespace

void TForm1::connectMatches()
{
    // Any change of the table makes the count old.
    connect(model_, &QAbstractItemModel::modelReset, this, &TForm1::forgetMatches);
    connect(model_, &QAbstractItemModel::layoutChanged, this, &TForm1::forgetMatches);
    connect(model_, &QAbstractItemModel::dataChanged, this, &TForm1::forgetMatches);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &TForm1::forgetMatches);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &TForm1::forgetMatches);
    connect(model_, &QAbstractItemModel::columnsInserted, this, &TForm1::forgetMatches);
    connect(model_, &QAbstractItemModel::columnsRemoved, this, &TForm1::forgetMatches);
    connect(model_, &GridModel::labelRowChanged, this, &TForm1::forgetMatches);
    connect(FindDialog1->textField(), &QLineEdit::textEdited, this, &TForm1::forgetMatches);
    connect(FindDialog1->matchCaseBox(), &QCheckBox::toggled, this, &TForm1::forgetMatches);
    // The marks go with the dialog.
    connect(FindDialog1, &QDialog::finished, this, [this] {
        forgetMatches();
        StringGrid1->setHighlight(std::nullopt);
    });
}

void TForm1::forgetMatches()
{
    matchesWork_ = 0;
    matchesBeside_.stop();
    matchCounts_.reset();
    FindDialog1->setMatchesText(QString());
}

void TForm1::showMatchPlace()
{
    const CellTable& table = document_.table();
    const QString text = FindDialog1->findText();
    const bool matchCase = FindDialog1->matchCase();
    CellPattern pattern(text, {matchCase, false, false}, table.encoding());
    StringGrid1->setHighlight(pattern);
    if (!matchCounts_ || countedText_ != text || countedMatchCase_ != matchCase) {
        forgetMatches();
        countedText_ = text;
        countedMatchCase_ = matchCase;
        FindDialog1->setMatchesText(texts_[TextKey::SelectionCounting]);
        // The count comes back on the work's thread; the window takes it in
        // its own turn, and only the count it asked for last.
        // Under a filter the rows Find visits: those shown, as they are now.
        std::vector<int> shown = filtered() ? model_->shownRows() : std::vector<int>();
        matchesWork_ = matchesBeside_.start([this, &table, pattern, shown = std::move(shown)](std::uint64_t work,
                                                                                             WorkProgress& progress) {
            MatchCounts counts = countMatches(table, pattern, progress, shown);
            QMetaObject::invokeMethod(
                this,
                [this, work, counts = std::move(counts)] {
                    if (work != matchesWork_)
                        return;
                    matchesWork_ = 0;
                    matchCounts_ = counts;
                    showMatchPlace();
                },
                Qt::QueuedConnection);
        });
        return;
    }
    // The user may have moved on from the match while it was counted.
    const GridCoord current = table.current();
    if (!pattern.firstIn(table.cell(current.col, current.row))) {
        FindDialog1->setMatchesText(QString());
        return;
    }
    const std::uint64_t place = matchCounts_->before(table, pattern, current) + 1;
    FindDialog1->setMatchesText(placeText(texts_[TextKey::MatchPlace], place, matchCounts_->total()));
}
