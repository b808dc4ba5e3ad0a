#include "Unit1.h"

#include "GridModel.h"
#include "StringGrid.h"

#include <QLabel>
#include <QLocale>
#include <QStatusBar>

namespace {
// Up to this many cells the figures are made at once: that takes no longer
// than a paint, and a thread would only make them come later.
constexpr std::uint64_t FiguresAtOnceCells = 20000;

QString shownNumber(double value) { return QLocale().toString(value, 'g', 15); }
QString shownCount(std::uint64_t count) { return QLocale().toString(static_cast<qulonglong>(count)); }
} // namespace

void TForm1::createFiguresPanel()
{
    FiguresPanel1 = new QLabel(StatusBar1);
    FiguresPanel1->setObjectName(QStringLiteral("FiguresPanel1"));
    FiguresPanel1->setFrameShape(QFrame::Panel);
    FiguresPanel1->setFrameShadow(QFrame::Sunken);
    FiguresPanel1->setTextFormat(Qt::PlainText);
    FiguresPanel1->hide();
    StatusBar1->addPermanentWidget(FiguresPanel1);

    connect(StringGrid1, &StringGrid::currentCellChanged, this, &TForm1::showSelectionFigures);
    // New texts in the block make new figures.
    connect(model_, &QAbstractItemModel::dataChanged, this, &TForm1::showSelectionFigures);
    connect(model_, &QAbstractItemModel::modelReset, this, &TForm1::showSelectionFigures);
}

void TForm1::showSelectionFigures()
{
    const CellTable& table = document_.table();
    const GridRect block = table.selection();
    // Under a filter only the rows shown count, as Copy takes only them.
    std::optional<std::vector<int>> shown;
    if (filtered())
        shown = shownRowsIn(block.top, block.bottom);
    const std::uint64_t rows = shown ? shown->size() : std::uint64_t(block.bottom - block.top + 1);
    const std::uint64_t cells = std::uint64_t(block.right - block.left + 1) * rows;
    figuresWork_ = 0;
    figuresBeside_.stop();
    if (cells < 2) {
        FiguresPanel1->hide();
        return;
    }
    const CellNumbers numbers(QLocale(), table.encoding());
    FiguresPanel1->show();
    if (cells <= FiguresAtOnceCells) {
        showFigures(selectionFigures(table, block, numbers, WorkProgress::unwatched(), shown ? &*shown : nullptr));
        return;
    }
    FiguresPanel1->setText(texts_[TextKey::SelectionCounting]);
    FiguresPanel1->setAccessibleName(FiguresPanel1->text());
    FiguresPanel1->setToolTip(QString());
    // The figures come back on the work's thread; the window takes them in
    // its own turn, and only those of the block still selected.
    figuresWork_ = figuresBeside_.start(
        [this, &table, block, numbers, shown = std::move(shown)](std::uint64_t work, WorkProgress& progress) {
            const SelectionFigures figures =
                selectionFigures(table, block, numbers, progress, shown ? &*shown : nullptr);
            QMetaObject::invokeMethod(
                this,
                [this, work, figures] {
                    if (work == figuresWork_)
                        showFigures(figures);
                },
                Qt::QueuedConnection);
        });
}

void TForm1::showFigures(const SelectionFigures& figures)
{
    QString text;
    if (figures.numbers == 0) {
        text = texts_.format(TextKey::SelectionCount, shownCount(figures.cells));
    } else {
        text = texts_[TextKey::SelectionFigures];
        for (const QString& part : {shownCount(figures.cells), shownCount(figures.numbers), shownNumber(figures.sum),
                                    shownNumber(figures.average()), shownNumber(figures.minimum),
                                    shownNumber(figures.maximum)})
            text = InterfaceTexts::fill(text, part);
    }
    FiguresPanel1->setText(text);
    FiguresPanel1->setAccessibleName(text);
    // A narrow window cuts the panel short; its hint shows it whole.
    FiguresPanel1->setToolTip(text);
    figuresWork_ = 0;
}
