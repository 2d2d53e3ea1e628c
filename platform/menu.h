// The main menu of a form: submenus, items with shortcuts, a check mark and separators.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"

namespace platform {

class TForm;

namespace detail {
class MenuImpl;
class MenuItemImpl;
}  // namespace detail

class TMenuItem {
public:
    explicit TMenuItem(std::unique_ptr<detail::MenuItemImpl> impl);  // made by TMainMenu
    ~TMenuItem();
    TMenuItem(const TMenuItem&) = delete;
    TMenuItem& operator=(const TMenuItem&) = delete;

    bool checked() const;
    void setChecked(bool checked);  // the check mark never changes by itself on a click
    void onClick(std::function<void()> handler);  // bound through Application::dispatch

    detail::MenuItemImpl& impl() const { return *m_impl; }

private:
    std::unique_ptr<detail::MenuItemImpl> m_impl;
};

class TMainMenu {
public:
    explicit TMainMenu(TForm& form);
    ~TMainMenu();
    TMainMenu(const TMainMenu&) = delete;
    TMainMenu& operator=(const TMainMenu&) = delete;

    // A submenu on the menu bar; the caption's & marks the accelerator.
    TMenuItem& addSubmenu(const std::string& name, const std::string& caption);
    // Shortcuts work in every window of the application.
    TMenuItem& addItem(TMenuItem& submenu, const std::string& name, const std::string& caption,
                       Key shortcut = Key::None, bool checked = false);
    void addSeparator(TMenuItem& submenu, const std::string& name);

private:
    std::unique_ptr<detail::MenuImpl> m_impl;
    std::vector<std::unique_ptr<TMenuItem>> m_items;
};

}  // namespace platform
