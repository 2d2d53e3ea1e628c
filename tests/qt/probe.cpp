// The contract rows' probe for the Qt back end: the fixtures' forms made in this process,
// Qt's test events to their widgets, found by their object names; what the screen shows
// read from their grabs.
#include "tests/contract/probe.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRadioButton>
#include <QSet>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include "tests/contract/fixtures.h"

namespace test {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }
std::string utf8(const QString& text) { return text.toStdString(); }

QWidget* topLevel(const std::string& form)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == qt(form))
            return w;
    return nullptr;
}

QWidget* clientOf(QWidget* top)
{
    for (QWidget* child : top->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!qobject_cast<QMenuBar*>(child))
            return child;
    return top;
}

// A named control, "Group#1" the group's second item, or the client area for "".
QWidget* find(const std::string& form, const std::string& control)
{
    QWidget* top = topLevel(form);
    if (!top)
        return nullptr;
    if (control.empty())
        return clientOf(top);
    const std::size_t hash = control.find('#');
    QWidget* named = top->findChild<QWidget*>(qt(control.substr(0, hash)));
    if (!named || hash == std::string::npos)
        return named;
    const QList<QRadioButton*> items = named->findChildren<QRadioButton*>();
    const qsizetype index = std::stoi(control.substr(hash + 1));
    return index < items.size() ? items[index] : nullptr;
}

QWidget* found(const std::string& form, const std::string& control)
{
    QWidget* w = find(form, control);
    if (!w)
        ADD_FAILURE() << "no control " << control << " in " << form;
    return w;
}

// The name a widget answers to: itself or the nearest named widget above it.
std::string nameOf(QWidget* w)
{
    if (qobject_cast<QRadioButton*>(w))
        w = w->parentWidget();
    for (; w && !w->isWindow(); w = w->parentWidget())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_"))
            return utf8(w->objectName());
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

// What a window manager does when a program shows a window: it activates it. Qt's
// offscreen platform has none, so the probe does it after each action.
class Activating {
public:
    Activating()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                m_before.insert(w);
    }
    ~Activating()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && (!m_before.contains(w) || !QApplication::activeWindow()) &&
                !w->objectName().isEmpty())
                QApplication::setActiveWindow(w);
    }

private:
    QSet<QWidget*> m_before;
};

class QtProbe final : public Probe {
public:
    QtProbe()
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] { answerBox(); });
        m_poll.start(5);
    }

    std::string backEnd() override { return "qt"; }

    void open(const std::string& name) override
    {
        m_fixture = makeFixture(name);
        ASSERT_NE(m_fixture, nullptr) << "no fixture " << name;
        // What a window manager does for a window shown: it activates it.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !w->objectName().isEmpty())
                QApplication::setActiveWindow(w);
    }

    void close() override
    {
        m_fixture.reset();
        m_boxes.clear();
        m_answer = BoxAnswer::Enter;
    }

    std::string act(const std::string& step) override
    {
        Activating activating;
        return m_fixture->act(step);
    }
    int count(const std::string& control) override { return m_fixture->count(control); }

    std::string focus() override
    {
        QWidget* w = QApplication::focusWidget();
        if (!w)
            return {};
        const std::string form = utf8(w->window()->objectName());
        const std::string control = nameOf(w);
        return control.empty() ? form : form + "." + control;
    }

    void focusOn(const std::string& form, const std::string& control) override
    {
        if (QWidget* w = found(form, control))
            w->setFocus(Qt::OtherFocusReason);
    }

    void key(Key key, int modifiers) override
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
        Qt::Key code = qtKey(key);
        if (code == Qt::Key_Tab && (modifiers & kShift))
            code = Qt::Key_Backtab;
        QTest::keyClick(target, code, held);
    }

    void click(const std::string& form, const std::string& control) override
    {
        Activating activating;
        QWidget* w = found(form, control);
        if (!w)
            return;
        // A radio item on its indicator, anything else in its middle.
        const QPoint local = qobject_cast<QRadioButton*>(w) ? QPoint(8, w->height() / 2) : w->rect().center();
        clickOn(w, local);
    }

    void clickAt(const std::string& form, int x, int y) override
    {
        Activating activating;
        clickOn(found(form, ""), QPoint(x, y));
    }

    void pressLosingCapture(const std::string& form, const std::string& control) override
    {
        QWidget* w = found(form, control);
        if (!w)
            return;
        // Through the window, as the system's events come, so that a grab decides who gets them.
        QWindow* window = w->window()->windowHandle();
        const QPoint at = w->mapTo(w->window(), w->rect().center());
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        {
            // Shown and activated, as a window manager does; the offscreen platform has no grab.
            QWidget thief;
            thief.resize(20, 20);
            thief.show();
            QApplication::setActiveWindow(&thief);
            QCoreApplication::processEvents();
        }
        QApplication::setActiveWindow(w->window());
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    }

    void chooseMenu(const std::string& form, const std::string& caption) override
    {
        Activating activating;
        if (QAction* item = menuItem(form, caption))
            item->trigger();
    }
    bool menuChecked(const std::string& form, const std::string& caption) override
    {
        QAction* item = menuItem(form, caption);
        return item && item->isChecked();
    }

    std::string text(const std::string& form, const std::string& control) override
    {
        QWidget* w = control.empty() ? topLevel(form) : found(form, control);
        if (!w)
            return {};
        if (control.empty())
            return utf8(w->windowTitle());
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            return utf8(button->text());
        if (auto* label = qobject_cast<QLabel*>(w))
            return utf8(label->text());
        if (auto* edit = qobject_cast<QTextEdit*>(w))
            return utf8(edit->toPlainText());
        return {};
    }

    Rect place(const std::string& form, const std::string& control) override
    {
        QWidget* client = found(form, "");
        QWidget* w = control.empty() ? client : found(form, control);
        if (!client || !w)
            return {};
        const QPoint at = w->mapTo(client, QPoint(0, 0));
        return Rect{at.x(), at.y(), w->width(), w->height()};
    }

    std::vector<std::uint32_t> pixels(const std::string& form, const std::string& control, int scale) override
    {
        // The client area as the screen shows it, whatever lies on top of the control; at a
        // ratio of 2 through a painter that may smooth what it enlarges, as a scaled screen's does.
        QWidget* client = found(form, "");
        if (!client)
            return {};
        QPixmap shot(client->size() * scale);
        shot.setDevicePixelRatio(scale);
        shot.fill(Qt::transparent);
        {
            QPainter painter(&shot);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            client->render(&painter);
        }
        const QImage image = shot.toImage();
        const Rect at = place(form, control);
        std::vector<std::uint32_t> result;
        for (int y = at.top * scale; y < at.bottom() * scale; ++y)
            for (int x = at.left * scale; x < at.right() * scale; ++x)
                result.push_back(image.pixel(x, y) & 0xffffff);
        return result;
    }

    void answerBoxes(BoxAnswer answer, const std::string& button) override
    {
        m_answer = answer;
        m_button = qt(button);
    }

    std::vector<Box> boxes() override { return std::exchange(m_boxes, {}); }

private:
    static QAction* menuItem(const std::string& form, const std::string& caption)
    {
        QWidget* top = topLevel(form);
        for (QAction* action : top ? top->findChildren<QAction*>() : QList<QAction*>())
            if (action->text() == qt(caption))
                return action;
        ADD_FAILURE() << "no menu item " << caption << " in " << form;
        return nullptr;
    }

    // Whatever a player would hit at a point of w: the topmost shown widget there.
    static void clickOn(QWidget* w, QPoint local)
    {
        if (!w)
            return;
        QWidget* window = w->window();
        const QPoint at = w->mapTo(window, local);
        QWidget* target = window->childAt(at);
        if (!target)
            target = window;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window, at));
    }

    void answerBox()
    {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || box == m_answered)
            return;
        m_answered = box;
        Box seen{utf8(box->windowTitle()), {}, {}};
        if (auto* message = qobject_cast<QMessageBox*>(box)) {
            seen.text = utf8(message->text());
            seen.icon = message->icon() == QMessageBox::Question ? "question"
                        : message->icon() == QMessageBox::Critical ? "stop"
                                                                    : "";
        }
        m_boxes.push_back(seen);
        QAbstractButton* wanted = nullptr;
        for (QAbstractButton* button : box->findChildren<QAbstractButton*>())
            if (m_answer == BoxAnswer::Button && button->text() == m_button)
                wanted = button;
        switch (m_answer) {
        case BoxAnswer::Button:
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

    std::unique_ptr<Fixture> m_fixture;
    QTimer m_poll;
    QPointer<QWidget> m_answered;
    BoxAnswer m_answer = BoxAnswer::Enter;
    QString m_button;
    std::vector<Box> m_boxes;
};

}  // namespace

std::unique_ptr<Probe> makeProbe()
{
    return std::make_unique<QtProbe>();
}

}  // namespace test
