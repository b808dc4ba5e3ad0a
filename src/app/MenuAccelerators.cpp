/*
 * Gives the captions of a menu group distinct accelerator letters. markAccelerators() descends
 * from the menu bar through the submenus, treating each list of actions as a group of its own,
 * while withAccelerators() does the choosing on plain strings. Existing marks are settled before
 * new ones are handed out.
 */
#include "MenuAccelerators.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <set>

namespace {
bool canMark(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return true;
    if (!c.isLetter())
        return false;
    QChar::Script script = c.script();
    return script == QChar::Script_Latin || script == QChar::Script_Greek || script == QChar::Script_Cyrillic;
}

QChar key(QChar c) { return c.toCaseFolded(); }

// The position of the letter after the caption's mark, or -1; "&&" is a
// written ampersand, not a mark.
qsizetype markedPosition(const QString& caption)
{
    // Stops one short of the end, so a lone trailing ampersand is no mark. In "A && &B" the pair
    // at 2 and 3 is skipped and the result is 6, the place of B.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] != QLatin1Char('&'))
            return i + 1;
        ++i;
    }
    return -1;
}

void markGroup(const QList<QAction*>& actions)
{
    QList<QAction*> items;
    QStringList captions;
    for (QAction* a : actions) {
        if (a->isSeparator())
            continue;
        items.push_back(a);
        captions.push_back(a->text());
    }
    const QStringList marked = withAccelerators(captions);
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i]->text() != marked[i])
            items[i]->setText(marked[i]);
        if (QMenu* menu = items[i]->menu())
            markGroup(menu->actions());
    }
}
} // namespace

QStringList withAccelerators(const QStringList& captions)
{
    std::set<QChar> used;
    QStringList result = captions;
    std::vector<bool> done(captions.size(), false);
    for (qsizetype i = 0; i < result.size(); ++i) {
        qsizetype at = markedPosition(result[i]);
        if (at < 0)
            continue;
        // insert() both tests and reserves the letter. With "&File" and "&Format" the first keeps
        // F, and the second loses its mark and waits for the next pass.
        if (canMark(result[i][at]) && used.insert(key(result[i][at])).second)
            done[i] = true;
        else
            result[i].remove(at - 1, 1);
    }
    // Runs only after all existing marks have claimed their letters: "Open" listed before
    // "&Options" finds O taken and becomes "O&pen".
    for (qsizetype i = 0; i < result.size(); ++i) {
        if (done[i])
            continue;
        QString& caption = result[i];
        for (qsizetype at = 0; at < caption.size(); ++at) {
            if (caption[at] == QLatin1Char('&')) {
                ++at; // a written ampersand
                continue;
            }
            if (canMark(caption[at]) && used.insert(key(caption[at])).second) {
                caption.insert(at, QLatin1Char('&'));
                break;
            }
        }
    }
    return result;
}

void markAccelerators(QMenuBar* bar) { markGroup(bar->actions()); }
