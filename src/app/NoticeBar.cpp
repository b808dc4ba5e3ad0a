/*
 * Lays out a text, then any added buttons, a stretch and a close button in one row. The bar starts
 * hidden and its close button merely hides it again, so the same bar can be filled with a new
 * message and shown repeatedly. Its child widgets belong to it through Qt's parent link.
 */
#include "NoticeBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

NoticeBar::NoticeBar(const QString& name, QWidget* parent) : QFrame(parent)
{
    setObjectName(name);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    text_ = new QLabel(this);
    text_->setObjectName(name + QStringLiteral("Text"));
    text_->setTextFormat(Qt::PlainText);
    text_->setForegroundRole(QPalette::ToolTipText);
    close_ = new QToolButton(this);
    close_->setObjectName(name + QStringLiteral("Close"));
    close_->setAutoRaise(true);
    close_->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(6, 2, 2, 2);
    layout_->addWidget(text_);
    layout_->addStretch(1);
    layout_->addWidget(close_);
    connect(close_, &QToolButton::clicked, this, &QWidget::hide);
    // An explicit hide keeps the bar from appearing together with its parent; it needs a show call
    // of its own.
    hide();
}

// The layout starts with three items, so the first button goes in at index 1, right after the
// text, and the next at index 2. The bar owns the button it returns.
QPushButton* NoticeBar::addButton(const QString& name)
{
    auto* button = new QPushButton(this);
    button->setObjectName(name);
    // Before the stretch and the close button.
    layout_->insertWidget(layout_->count() - 2, button);
    return button;
}

void NoticeBar::setMessage(const QString& message)
{
    setAccessibleName(message);
    text_->setText(message);
    text_->setAccessibleName(message);
}

void NoticeBar::setCaption(QPushButton* button, const QString& caption)
{
    button->setText(caption);
    button->setAccessibleName(caption);
}

void NoticeBar::setCloseHint(const QString& hint)
{
    close_->setToolTip(hint);
    close_->setAccessibleName(hint);
}
