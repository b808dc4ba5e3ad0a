/*
 * Edits a cell in place, presses Ctrl+Delete and prints to stderr what became of the editor, the
 * cell text and the view's state, with no expectation about them.
 */
#include "FormFixture.h"
#include "StringGrid.h"
#include <QLineEdit>
#include <QClipboard>
TEST_F(FormFixture, ZzDebug)
{
    start();
    CellTable& table = form->cellTable();
    table.setCell(1, 1, "hello world");
    table.setCurrent(1, 1);
    press(Qt::Key_F2);
    QLineEdit* editor = form->StringGrid1->cellEditor();
    QTest::keyClicks(editor, "zz");
    // Connected before the key press, so messages sent during it print ahead of the final line.
    QObject::connect(editor, &QObject::destroyed, [] { fprintf(stderr, "destroyed\n"); });
    QObject::connect(form->StringGrid1->itemDelegate(), &QAbstractItemDelegate::closeEditor, [] { fprintf(stderr, "closeEditor signal\n"); });
    press(Qt::Key_Delete, Qt::ControlModifier);
    fprintf(stderr, "after CD %p cell=%s state=%d\n", (void*)form->StringGrid1->cellEditor(), std::string(table.cell(1,1)).c_str(), (int)form->StringGrid1->state());
}
