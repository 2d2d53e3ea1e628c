/*
 * Finds widgets, sends them test events and answers modal boxes by itself. Keys go to the focused
 * widget and clicks to whatever lies on top, so the program reacts as it would to a player.
 * Activating compares the visible windows before and after an action, and BoxAnswerer polls on a
 * timer, so it can act while the code that opened a box is still blocked. All of it relies on a
 * running QApplication.
 */
#include "tests/qt/widget_input.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

namespace test {

QWidget* topLevel(const std::string& form)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == qt(form))
            return w;
    return nullptr;
}

QAction* actionIn(QWidget* top, const std::string& caption)
{
    // A null top gives an empty list and so null, which lets callers pass on topLevel()'s result
    // unchecked. Captions must match in full, any '&' included.
    for (QAction* action : top ? top->findChildren<QAction*>() : QList<QAction*>())
        if (action->text() == qt(caption))
            return action;
    return nullptr;
}

std::string shownText(QWidget* w)
{
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return utf8(button->text());
    if (auto* label = qobject_cast<QLabel*>(w))
        return utf8(label->text());
    if (auto* edit = qobject_cast<QTextEdit*>(w))
        return utf8(edit->toPlainText());
    return {};
}

Qt::Key qtKey(Key key)
{
    switch (key) {
    case Key::Enter: return Qt::Key_Return;
    case Key::Escape: return Qt::Key_Escape;
    case Key::Space: return Qt::Key_Space;
    case Key::Tab: return Qt::Key_Tab;
    case Key::Up: return Qt::Key_Up;
    case Key::Down: return Qt::Key_Down;
    case Key::Left: return Qt::Key_Left;
    case Key::Right: return Qt::Key_Right;
    case Key::F1: return Qt::Key_F1;
    case Key::F2: return Qt::Key_F2;
    case Key::F3: return Qt::Key_F3;
    case Key::F10: return Qt::Key_F10;
    }
    return Qt::Key_unknown;
}

void sendKey(Key key, int modifiers)
{
    QWidget* focused = QApplication::focusWidget();
    QWidget* target = focused ? focused : QApplication::activeWindow();
    Qt::KeyboardModifiers held;
    if (modifiers & kShift)
        held |= Qt::ShiftModifier;
    if (modifiers & kControl)
        held |= Qt::ControlModifier;
    if (modifiers & kAlt)
        held |= Qt::AltModifier;
    // Qt reports Shift+Tab as a key of its own, Backtab, with Shift still held; a plain Tab code
    // would not be what a real keyboard sends.
    Qt::Key code = qtKey(key);
    if (code == Qt::Key_Tab && (modifiers & kShift))
        code = Qt::Key_Backtab;
    QTest::keyClick(target, code, held);
}

void clickOn(QWidget* w, QPoint local)
{
    QWidget* window = w->window();
    // The point goes from w to the window, where the topmost child is looked up, and then into
    // that child's own coordinates. If no child is there, the window gets the click.
    const QPoint at = w->mapTo(window, local);
    QWidget* target = window->childAt(at);
    if (!target)
        target = window;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window, at));
}

Activating::Activating(bool evenWhenNoneActive) : m_evenWhenNoneActive(evenWhenNoneActive)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            m_before.insert(w);
}

Activating::~Activating()
{
    // Windows without an object name are passed over. If several qualify by being new, the last in
    // Qt's list ends up active.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() &&
            (!m_before.contains(w) || (m_evenWhenNoneActive && !QApplication::activeWindow())) &&
            !w->objectName().isEmpty())
            QApplication::setActiveWindow(w);
}

BoxAnswerer::BoxAnswerer(std::function<std::string(QWidget*)> textOf) : m_textOf(std::move(textOf))
{
    QObject::connect(&m_poll, &QTimer::timeout, [this] { answerBox(); });
    m_poll.start(5);
}

void BoxAnswerer::answerWith(BoxAnswer answer, const std::string& button)
{
    // The answer holds for all later boxes until it is changed or reset() is called.
    m_answer = answer;
    m_button = qt(button);
}

void BoxAnswerer::reset()
{
    m_boxes.clear();
    m_answer = BoxAnswer::Enter;
}

void BoxAnswerer::answerBox()
{
    QWidget* box = QApplication::activeModalWidget();
    // A box can stay up over several polls, and this keeps it from being answered twice. The
    // QPointer turns null when the box is destroyed, so a new box at the same address still counts
    // as new.
    if (!box || box == m_answered)
        return;
    // Noted before the answer is sent, because a click or key can run an event loop in which this
    // timer fires again.
    m_answered = box;
    Box seen{utf8(box->windowTitle()), m_textOf(box), {}};
    if (auto* message = qobject_cast<QMessageBox*>(box))
        seen.icon = message->icon() == QMessageBox::Question ? "question"
                    : message->icon() == QMessageBox::Critical ? "stop"
                                                                : "";
    m_boxes.push_back(seen);

    QAbstractButton* wanted = nullptr;
    for (QAbstractButton* button : box->findChildren<QAbstractButton*>())
        if (m_answer == BoxAnswer::Button && button->text() == m_button)
            wanted = button;
    switch (m_answer) {
    case BoxAnswer::Button:
        // If no button has the wanted caption, the box is answered with Enter, so the test does
        // not hang on it.
        if (wanted) {
            wanted->click();
            break;
        }
        [[fallthrough]];
    case BoxAnswer::Enter:
        QTest::keyClick(box, Qt::Key_Return);
        break;
    case BoxAnswer::Escape:
        QTest::keyClick(box, Qt::Key_Escape);
        break;
    case BoxAnswer::TitleBarClose:
        box->close();
        break;
    }
}

}  // namespace test
