#include "LongWork.h"

#include "DialogLanguage.h"

#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <memory>

namespace {
// Shorter work passes without a dialog flashing up.
constexpr int DialogDelayMs = 500;
constexpr int RefreshMs = 50;
constexpr int BarSteps = 1000;

int running = 0; // works waited for, one inside another included

std::function<void(WorkProgress&)>& startForTesting()
{
    static std::function<void(WorkProgress&)> start;
    return start;
}

// Stays open until the work has ended: closing it, by Escape or by the
// window's frame, only asks the work to stop, since the window must take no
// input while the work still reads its table.
class WorkDialog : public QDialog {
public:
    WorkDialog(QWidget* parent, const QString& label, WorkProgress& progress)
        : QDialog(parent), progress_(progress), bar_(new QProgressBar), buttons_(new QDialogButtonBox)
    {
        setWindowTitle(QStringLiteral("Tabrix"));
        setWindowModality(Qt::ApplicationModal);
        auto* layout = new QVBoxLayout(this);
        auto* text = new QLabel(label);
        text->setTextFormat(Qt::PlainText);
        layout->addWidget(text);
        layout->addWidget(bar_);
        buttons_->setStandardButtons(QDialogButtonBox::Cancel);
        buttons_->button(QDialogButtonBox::Cancel)->setText(dialogTexts()[TextKey::Cancel]);
        layout->addWidget(buttons_);
        connect(buttons_, &QDialogButtonBox::rejected, this, &WorkDialog::reject);
        bar_->setMinimumWidth(320);
        refresh();
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &WorkDialog::refresh);
        timer->start(RefreshMs);
    }

    void reject() override
    {
        progress_.requestCancel();
        buttons_->setEnabled(false);
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        reject();
    }

private:
    void refresh()
    {
        std::uint64_t total = progress_.total();
        if (total == 0) {
            bar_->setRange(0, 0); // size unknown: a busy bar
            return;
        }
        bar_->setRange(0, BarSteps);
        bar_->setValue(static_cast<int>(std::min(progress_.done(), total) * BarSteps / total));
    }

    WorkProgress& progress_;
    QProgressBar* bar_;
    QDialogButtonBox* buttons_;
};
} // namespace

bool runLongWork(QWidget* parent, const QString& label, const std::function<void(WorkProgress&)>& work)
{
    WorkProgress progress;
    std::exception_ptr failure;
    bool cancelled = false;
    const std::function<void(WorkProgress&)> start = startForTesting();
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            if (start)
                start(progress);
            work(progress);
        } catch (const WorkCancelled&) {
            cancelled = true;
        } catch (...) {
            failure = std::current_exception();
        }
    }));

    ++running;
    struct Running {
        ~Running() { --running; }
    } runningUntilReturn;

    QEventLoop loop;
    // Set only on this thread, by the queued signal, so that no end of the
    // work can slip in between the two waits below unseen.
    bool finished = false;
    QObject::connect(thread.get(), &QThread::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    thread->start();

    // First without a dialog: input waits in the queue and reaches the
    // window afterwards, as if the work had run on the window's thread.
    QTimer::singleShot(DialogDelayMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished) {
        WorkDialog dialog(parent, label, progress);
        dialog.show();
        while (!finished)
            loop.exec();
    }
    thread->wait();

    if (failure)
        std::rethrow_exception(failure);
    return !cancelled;
}

bool longWorkRunning() { return running > 0; }

void setLongWorkStartForTesting(std::function<void(WorkProgress&)> start)
{
    startForTesting() = std::move(start);
}
