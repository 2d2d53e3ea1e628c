// The main menu over a QMenuBar in the form's layout, above the client area.
#include "platform/menu.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>

#include "platform/application.h"
#include "platform/form.h"
#include "platform/qt/widgets.h"

namespace platform {

namespace detail {

// Builds a form's menu bar and hands out TMenuItem wrappers around its Qt actions. A submenu has
// to be added first, because items and separators reach their QMenu through its action. A click
// passes through the wrapper's handler to Application::dispatch.
class MenuItemImpl {
public:
    explicit MenuItemImpl(QAction* menuAction) : action(menuAction) {}
    QAction* action;  // owned by its menu
};

class MenuImpl {
public:
    QMenuBar* bar = nullptr;  // owned by the form's window
};

namespace {

// Key::None gives an empty sequence, which leaves the action without a shortcut.
QKeySequence keySequence(Key key)
{
    switch (key) {
    case Key::F1: return QKeySequence(Qt::Key_F1);
    case Key::F2: return QKeySequence(Qt::Key_F2);
    case Key::F3: return QKeySequence(Qt::Key_F3);
    case Key::F10: return QKeySequence(Qt::Key_F10);
    case Key::None: break;
    }
    return {};
}

// While a menu is open the keys are the menu's: a shortcut runs no item then.
class ShortcutsOutsideMenus final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Shortcut && qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            return true;
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

}  // namespace detail

TMenuItem::TMenuItem(std::unique_ptr<detail::MenuItemImpl> impl) : m_impl(std::move(impl)) {}

TMenuItem::~TMenuItem() = default;

bool TMenuItem::checked() const
{
    return m_impl->action->isChecked();
}

void TMenuItem::setChecked(bool checked)
{
    m_impl->action->setChecked(checked);
}

void TMenuItem::onClick(std::function<void()> handler)
{
    QAction* action = m_impl->action;
    // Drops the earlier handler, so a second onClick() replaces the first instead of running
    // beside it.
    QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
    QObject::connect(action, &QAction::triggered, action, [action, handler = std::move(handler)] {
        // Qt flips a checkable item before it reports the click; the handler sets the mark itself.
        const QSignalBlocker quiet(action);
        // If the mark was on, Qt has just turned it off and this turns it on again: the handler
        // reads checked() as true and may then set false.
        action->setChecked(!action->isChecked());
        Application::instance().dispatch(handler);
    });
}

TMainMenu::TMainMenu(TForm& form) : m_impl(std::make_unique<detail::MenuImpl>())
{
    detail::FormImpl& window = form.formImpl();
    m_impl->bar = new QMenuBar(window.top());
    m_impl->bar->setObjectName("MainMenu");
    window.attachMenuBar(m_impl->bar);
}

TMainMenu::~TMainMenu() = default;

TMenuItem& TMainMenu::addSubmenu(const std::string& name, const std::string& caption)
{
    QMenu* menu = m_impl->bar->addMenu(detail::toQt(caption));
    menu->setObjectName(detail::toQt(name));
    menu->menuAction()->setObjectName(detail::toQt(name));
    // Each wrapper has its own allocation, so references returned earlier stay valid as m_items
    // grows.
    m_items.push_back(std::make_unique<TMenuItem>(std::make_unique<detail::MenuItemImpl>(menu->menuAction())));
    return *m_items.back();
}

TMenuItem& TMainMenu::addItem(TMenuItem& submenu, const std::string& name, const std::string& caption, Key shortcut,
                              bool checked)
{
    QMenu* menu = submenu.impl().action->menu();
    QAction* action = menu->addAction(detail::toQt(caption));
    action->setObjectName(detail::toQt(name));
    action->setShortcut(detail::keySequence(shortcut));
    // Menu shortcuts work whichever of the program's windows is active.
    action->setShortcutContext(Qt::ApplicationShortcut);
    action->installEventFilter(new detail::ShortcutsOutsideMenus(action));
    action->setCheckable(true);  // shows a mark only while checked
    action->setChecked(checked);
    m_items.push_back(std::make_unique<TMenuItem>(std::make_unique<detail::MenuItemImpl>(action)));
    TMenuItem& item = *m_items.back();
    item.onClick([] {});
    return item;
}

void TMainMenu::addSeparator(TMenuItem& submenu, const std::string& name)
{
    // The separator gets a name but no TMenuItem, so callers cannot reach it later through the
    // menu.
    submenu.impl().action->menu()->addSeparator()->setObjectName(detail::toQt(name));
}

}  // namespace platform
