#pragma once

#include <QString>

class QWidget;

// The program's own message boxes: modal, with a fixed icon and buttons, the
// text shown as plain text. Captions used as data lose every "&".
QString withoutAmpersands(QString caption);
void warningBox(QWidget* parent, const QString& text, const QString& caption);
void informationBox(QWidget* parent, const QString& text, const QString& caption);
// Question icon, Yes and No; true only for Yes.
bool questionBox(QWidget* parent, const QString& text, const QString& caption);
// Question icon, Yes, No and Cancel; closing the box answers Cancel.
enum class Answer { Yes, No, Cancel };
Answer questionCancelBox(QWidget* parent, const QString& text, const QString& caption);
// Question icon and two answers of the question's own: true for the first.
bool choiceBox(QWidget* parent, const QString& text, const QString& caption, const QString& first,
               const QString& second);
// Information icon, Yes and No; true only for Yes.
bool informationQuestionBox(QWidget* parent, const QString& text, const QString& caption);
// The default error box: caption "Tabrix", error icon, OK, the full-stop rule.
void errorBox(QWidget* parent, const QString& message);
