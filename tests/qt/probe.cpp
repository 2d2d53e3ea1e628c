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
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>
#include <QWindow>
#include <gtest/gtest.h>

#include "tests/contract/fixtures.h"
#include "tests/qt/widget_input.h"

namespace test {

namespace {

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

class QtProbe final : public Probe {
public:
    QtProbe()
        : m_boxes([](QWidget* box) {
              auto* message = qobject_cast<QMessageBox*>(box);
              return message ? utf8(message->text()) : std::string();
          })
    {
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
        m_boxes.reset();
    }

    std::string act(const std::string& step) override
    {
        Activating activating(true);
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

    void key(Key key, int modifiers) override { sendKey(key, modifiers); }

    void click(const std::string& form, const std::string& control) override
    {
        Activating activating(true);
        QWidget* w = found(form, control);
        if (!w)
            return;
        // A radio item on its indicator, anything else in its middle.
        const QPoint local = qobject_cast<QRadioButton*>(w) ? QPoint(8, w->height() / 2) : w->rect().center();
        clickOn(w, local);
    }

    void clickAt(const std::string& form, int x, int y) override
    {
        Activating activating(true);
        if (QWidget* client = found(form, ""))
            clickOn(client, QPoint(x, y));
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
        Activating activating(true);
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
        return shownText(w);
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

    void answerBoxes(BoxAnswer answer, const std::string& button) override { m_boxes.answerWith(answer, button); }

    std::vector<Box> boxes() override { return m_boxes.take(); }

private:
    static QAction* menuItem(const std::string& form, const std::string& caption)
    {
        QAction* action = actionIn(topLevel(form), caption);
        if (!action)
            ADD_FAILURE() << "no menu item " << caption << " in " << form;
        return action;
    }

    std::unique_ptr<Fixture> m_fixture;
    BoxAnswerer m_boxes;
};

}  // namespace

std::unique_ptr<Probe> makeProbe()
{
    return std::make_unique<QtProbe>();
}

}  // namespace test
