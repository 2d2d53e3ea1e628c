// The main menu over a QMenuBar in the form's layout, above the client area.
#include "platform/menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>

#include "platform/application.h"
#include "platform/widget_support.h"

namespace platform {

bool TMenuItem::checked() const
{
    return m_action->isChecked();
}

void TMenuItem::setChecked(bool checked)
{
    m_action->setChecked(checked);
}

void TMenuItem::onClick(std::function<void()> handler)
{
    QObject::disconnect(m_action, &QAction::triggered, nullptr, nullptr);
    QObject::connect(m_action, &QAction::triggered, m_action, [action = m_action, handler = std::move(handler)] {
        // Qt flips a checkable item before it reports the click; the handler sets the mark itself.
        const QSignalBlocker quiet(action);
        action->setChecked(!action->isChecked());
        Application::instance().dispatch(handler);
    });
}

TMainMenu::TMainMenu(TForm& form) : m_form(form)
{
    auto* bar = new QMenuBar(m_form.m_window->top.get());
    bar->setObjectName("MainMenu");
    m_form.m_window->layout->setMenuBar(bar);
}

TMainMenu::~TMainMenu() = default;

TMenuItem& TMainMenu::addSubmenu(const QString& name, const QString& caption)
{
    auto* bar = static_cast<QMenuBar*>(m_form.m_window->layout->menuBar());
    QMenu* menu = bar->addMenu(caption);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    m_items.push_back(std::unique_ptr<TMenuItem>(new TMenuItem(menu->menuAction())));
    return *m_items.back();
}

TMenuItem& TMainMenu::addItem(TMenuItem& submenu, const QString& name, const QString& caption,
                              const QKeySequence& shortcut, bool checked)
{
    QMenu* menu = submenu.m_action->menu();
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    // The original's menu shortcuts work whichever of the program's windows is active.
    action->setShortcutContext(Qt::ApplicationShortcut);
    action->setCheckable(true);  // shows a mark only while checked
    action->setChecked(checked);
    m_items.push_back(std::unique_ptr<TMenuItem>(new TMenuItem(action)));
    TMenuItem& item = *m_items.back();
    item.onClick([] {});
    return item;
}

void TMainMenu::addSeparator(TMenuItem& submenu, const QString& name)
{
    submenu.m_action->menu()->addSeparator()->setObjectName(name);
}

}  // namespace platform
