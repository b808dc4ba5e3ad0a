#pragma once

#include <QFrame>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;

// A bar above the grid that tells one thing: a text, the push buttons that
// answer it and a close button, in the tool tip's colours. A screen reader
// reads the bar and its text by the message, each button by its caption.
class NoticeBar : public QFrame {
public:
    // Its parts are named after it: "<name>Text", "<name>Close".
    NoticeBar(const QString& name, QWidget* parent);

    // A button after the text and the buttons before it.
    QPushButton* addButton(const QString& name);
    void setMessage(const QString& message);
    // A button's caption, which is also its name for a screen reader.
    static void setCaption(QPushButton* button, const QString& caption);
    // The close button's hint.
    void setCloseHint(const QString& hint);

    QLabel* text() const { return text_; }
    QToolButton* closeButton() const { return close_; }

private:
    QLabel* text_;
    QToolButton* close_;
    QHBoxLayout* layout_;
};
