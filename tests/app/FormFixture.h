#pragma once

#include "ProgramFolder.h"
#include "Unit1.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

// Failure messages show texts as text, not as lists of bytes.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

// What a message box said before the test answered it.
struct SeenBox {
    bool shown = false;
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Runs `answer` on the next modal dialog of type T as soon as it opens; the
// dialog's own event loop delivers the timer. With an `owner`, the wait ends
// with it, so a dialog that never came answers no later one.
template <class T>
void onNextModal(std::function<void(T*)> answer, QObject* owner = nullptr)
{
    auto* timer = new QTimer(owner);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            answer(dialog);
        }
    });
    timer->start();
}

// Records the next message box and presses `button` in it.
inline std::shared_ptr<SeenBox> answerNextMessageBox(QMessageBox::StandardButton button = QMessageBox::Ok,
                                                     QObject* owner = nullptr)
{
    auto seen = std::make_shared<SeenBox>();
    onNextModal<QMessageBox>(
        [seen, button](QMessageBox* box) {
            seen->shown = true;
            seen->caption = box->windowTitle();
            seen->text = box->text();
            seen->icon = box->icon();
            box->done(button);
        },
        owner);
    return seen;
}

// Drops local files on `target` as a file manager does.
void drop(QWidget* target, const QStringList& paths);

// A shown main window with a program folder of its own, so settings and
// language files of the machine play no part.
class FormFixture : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        setProgramFolderForTesting(folder.path());
    }

    void TearDown() override
    {
        form.reset();
        setProgramFolderForTesting({});
    }

    // Writes settings that keep the start-up version check off, then starts;
    // with the read of a file that the program started before the window.
    void start(const QString& commandLine = {}, std::unique_ptr<CsvReadAhead> readAhead = nullptr)
    {
        writeFile("settings.cfg", "[Settings]\r\nUpdateCheck=0\r\n");
        startWithFolderAsIs(commandLine, std::move(readAhead));
    }

    void startWithFolderAsIs(const QString& commandLine = {},
                             std::unique_ptr<CsvReadAhead> readAhead = nullptr)
    {
        form = std::make_unique<TForm1>(commandLine, nullptr, std::move(readAhead));
        form->show();
        // Menu shortcuts reach only the active window, as for a user.
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    using Rows = std::vector<std::vector<std::string>>;
    // Rows of texts from row 0, in a table of exactly that shape.
    void fill(const Rows& rows);
    // Every row's texts.
    Rows tableRows() const;

    // A key press as the user makes it: into the active main window.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Closing a modal dialog does not always hand activation back on the
        // offscreen platform; a user's window would be active again.
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form.get();
        QTest::keyClick(target, key, modifiers);
    }

    // Double-clicks the cell to open the in-place editor, replaces its text
    // by typing and confirms with Return, as a user does.
    void editCell(int col, int row, const QString& text);
    // The first half of that: the opened editor, its text selected; null
    // (and a test failure) when none opened.
    QLineEdit* openCellEditor(int col, int row);

    QString path(const QString& name) const { return folder.filePath(name); }

    QString writeFile(const QString& name, const std::string& bytes) const;
    std::string readFile(const QString& name) const;

    QString panel(int i) const { return form->statusPanels[i]->text(); }
    std::string cell(int col, int row) const { return std::string(form->cellTable().cell(col, row)); }

    QTemporaryDir folder;
    std::unique_ptr<TForm1> form;
};
