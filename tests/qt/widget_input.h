// What the Qt game driver and the Qt contract probe both do to the widgets: find a
// top-level form by its object name, send keys and clicks as Qt's test events, read a
// control's text, and answer the modal boxes that come up.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/game_driver.h"

class QAction;
class QWidget;

namespace test {

inline QString qt(const std::string& text) { return QString::fromStdString(text); }
inline std::string utf8(const QString& text) { return text.toStdString(); }

// The shown or hidden top-level widget of that object name, or null.
QWidget* topLevel(const std::string& form);

// The action below top captioned so, or null.
QAction* actionIn(QWidget* top, const std::string& caption);

// The text a control shows: a button's or a label's caption, an editor's plain text.
std::string shownText(QWidget* w);

// A key with its modifiers to the focused widget, else to the active window.
void sendKey(Key key, int modifiers);
Qt::Key qtKey(Key key);

// Whatever a player would hit at a point of w: the topmost shown widget there.
void clickOn(QWidget* w, QPoint local);

// What a window manager does when a program shows a window: it activates it. Qt's
// offscreen platform has none, so the tests do it after each action: a window shown
// meanwhile, or with evenWhenNoneActive any named shown window while none is active.
class Activating {
public:
    explicit Activating(bool evenWhenNoneActive = false);
    ~Activating();
    Activating(const Activating&) = delete;
    Activating& operator=(const Activating&) = delete;

private:
    bool m_evenWhenNoneActive;
    QSet<QWidget*> m_before;
};

// Answers each modal box as it comes up, as told, and keeps what it showed; textOf reads
// a box's message.
class BoxAnswerer {
public:
    explicit BoxAnswerer(std::function<std::string(QWidget*)> textOf);

    void answerWith(BoxAnswer answer, const std::string& button);
    std::vector<Box> take() { return std::exchange(m_boxes, {}); }
    void reset();

private:
    void answerBox();

    std::function<std::string(QWidget*)> m_textOf;
    QTimer m_poll;
    QPointer<QWidget> m_answered;
    BoxAnswer m_answer = BoxAnswer::Enter;
    QString m_button;
    std::vector<Box> m_boxes;
};

}  // namespace test
