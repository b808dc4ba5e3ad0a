/*
 * Builds each message box on the stack and runs it modally, so a function here returns only once
 * the user has answered. The boxes share one helper that strips ampersands from the caption and
 * turns markup off; choiceBox builds its own because it must relabel the buttons before the box
 * runs.
 */
#include "MessageBoxes.h"

#include "base/TabrixError.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace {
QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                 const QString& caption, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, withoutAmpersands(caption), text, buttons, parent);
    // Messages carry names and texts from outside (paths, a server's version
    // label), shown as they are, never as markup or links.
    box.setTextFormat(Qt::PlainText);
    // With standard buttons exec() returns the pressed one. Closing the box or pressing Escape
    // counts as Cancel if there is one, as No in a Yes and No box, and as OK where that is the
    // sole button.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}
} // namespace

// Taken by value because remove() edits the string in place: "&Save" gives "Save".
QString withoutAmpersands(QString caption) { return caption.remove(QLatin1Char('&')); }

void warningBox(QWidget* parent, const QString& text, const QString& caption)
{
    show(parent, QMessageBox::Warning, text, caption, QMessageBox::Ok);
}

void informationBox(QWidget* parent, const QString& text, const QString& caption)
{
    show(parent, QMessageBox::Information, text, caption, QMessageBox::Ok);
}

bool questionBox(QWidget* parent, const QString& text, const QString& caption)
{
    return show(parent, QMessageBox::Question, text, caption, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

Answer questionCancelBox(QWidget* parent, const QString& text, const QString& caption)
{
    switch (show(parent, QMessageBox::Question, text, caption,
                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

bool choiceBox(QWidget* parent, const QString& text, const QString& caption, const QString& first,
               const QString& second)
{
    // The buttons keep their Yes and No identities under the new texts, so closing the box answers
    // as `second` does.
    QMessageBox box(QMessageBox::Question, withoutAmpersands(caption), text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Yes)->setText(first);
    box.button(QMessageBox::No)->setText(second);
    return box.exec() == QMessageBox::Yes;
}

bool informationQuestionBox(QWidget* parent, const QString& text, const QString& caption)
{
    return show(parent, QMessageBox::Information, text, caption, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

void errorBox(QWidget* parent, const QString& message)
{
    // The rule works on a std::string; both conversions use UTF-8, so characters outside ASCII
    // survive the trip.
    QString text = QString::fromStdString(withFullStop(message.toStdString()));
    show(parent, QMessageBox::Critical, text, QStringLiteral("Tabrix"), QMessageBox::Ok);
}
