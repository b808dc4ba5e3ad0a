/*
 * Throws standard exceptions from a handler that runs in the event loop of a started form, then
 * checks the message box that follows. Each case arms the answer to the next box, schedules the
 * handler, waits for the box and compares its text, caption and icon.
 */
#include "base/TabrixError.h"
#include "FormFixture.h"

#include <QTimer>

#include <cerrno>
#include <stdexcept>

namespace {
class ErrorBoxTest : public FormFixture {};
} // namespace

// Whatever a handler lets escape ends that handler only: the default error
// box shows its message and the window runs on.
TEST_F(ErrorBoxTest, AnyStandardErrorOfAHandlerShowsTheDefaultErrorBox)
{
    struct Case {
        std::function<void()> handler;
        const char* text;
    } cases[] = {
        {[] { throw TabrixError::streamWrite(); }, "Stream write error."},
        {[] { throw TabrixError::streamWrite(ENOSPC); }, "Stream write error. No space left on device."},
        {[] { throw std::out_of_range("vector index 7 is out of range"); },
         "vector index 7 is out of range."},
        {[] { throw std::invalid_argument("stoi"); }, "stoi."},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto seen = answerNextMessageBox();
        // The throw has to happen inside event dispatch, while qWaitFor runs the loop; a direct
        // call would throw into the test body.
        QTimer::singleShot(0, form.get(), c.handler);
        EXPECT_TRUE(QTest::qWaitFor([&] { return seen->shown; }, 5000));
        EXPECT_EQ(seen->text, c.text);
        EXPECT_EQ(seen->caption, "Tabrix");
        EXPECT_EQ(seen->icon, QMessageBox::Critical);
    }
    EXPECT_TRUE(form->isVisible());
}
