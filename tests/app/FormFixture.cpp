/*
 * Carries test data between files, the table and the window. Files are read and written as raw
 * bytes under the program folder, table contents go straight through the form's CellTable, and
 * cell edits and drops go in as mouse, key and drag events, so they pass through the same handlers
 * as a user's.
 */
#include "FormFixture.h"

#include "StringGrid.h"

#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

QString FormFixture::writeFile(const QString& name, const std::string& bytes) const
{
    QString full = path(name);
    QFile file(full);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return full;
}

std::string FormFixture::readFile(const QString& name) const
{
    QFile file(path(name));
    // A file that cannot be opened reads as empty, the same as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QLineEdit* FormFixture::openCellEditor(int col, int row)
{
    form->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    StringGrid* grid = form->StringGrid1;
    // The fixture names a cell by column and row, the model by row and column.
    QRect rect = grid->visualRect(grid->model()->index(row, col));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
    // The open editor is found as the widget with the focus, so the window has to be active before
    // the clicks.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    EXPECT_NE(editor, nullptr) << "no in-place editor opened";
    if (editor)
        editor->selectAll();
    return editor;
}

void FormFixture::editCell(int col, int row, const QString& text)
{
    QLineEdit* editor = openCellEditor(col, row);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The view closes the editor on its next pass through the event loop.
    QApplication::processEvents();
}

void drop(QWidget* target, const QStringList& paths)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    // A drop lands only where the drag entered first.
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent event(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Needs at least one row: the first row's length becomes the column count for all of them.
void FormFixture::fill(const Rows& rows)
{
    CellTable& table = form->cellTable();
    table.setRowCount(static_cast<int>(rows.size()));
    table.setColCount(static_cast<int>(rows[0].size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        table.setRowTexts(r, rows[r]);
}

FormFixture::Rows FormFixture::tableRows() const
{
    Rows rows;
    const CellTable& table = form->cellTable();
    for (int r = 0; r < table.rowCount(); ++r)
        rows.push_back(table.rowTexts(r));
    return rows;
}
